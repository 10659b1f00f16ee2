#pragma once
// Reading settings out of a YAML document without trusting its shape. Every
// accessor checks what a node holds and reports where a bad value is and what
// was expected, never the value itself: a value may be a shared secret, and
// these messages end up in the log.
#include <yaml-cpp/yaml.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace vexlon::config::yaml {

// Separator of nested key paths ("buffer::max_packets"): keys such as IP
// addresses contain dots, so a dot is an ordinary character of a key.
inline constexpr std::string_view kKeyPathSeparator = "::";

// parent::key (just key at the top). Control characters in the key are made
// visible, as the path is shown in messages.
std::string KeyPath(std::string_view parent, std::string_view key);

// The first document of text. A syntax error reads
// "yaml: line L, column C: <what is wrong>", with nothing of the text itself.
util::Result<YAML::Node> ParseDocument(std::string_view text);

// What a scalar means under the YAML core schema. Plain scalars are resolved
// by their text; quoted and block scalars, and those tagged !!str, are strings.
enum class ScalarType { Null, Bool, Int, Float, String };
ScalarType TypeOf(const YAML::Node& node);

// True for an empty value, ~ and null: such a key counts as absent.
bool IsNullValue(const YAML::Node& node);

// "a mapping", "a sequence", "a string", "a number", "a boolean" or "null".
std::string_view KindOf(const YAML::Node& node);

// "line L, column C" (1-based) of the node in its document.
std::string Position(const YAML::Node& node);

struct Entry {
  std::string key;
  YAML::Node value;
};

enum class KeyCase {
  Fold,   // keys are matched without regard to case and kept lower-cased
  Exact,  // keys are kept and matched as written
};

// Reads values from one document. The text copied out is counted against a
// budget: an alias names a node without repeating it, so a small file could
// otherwise expand one long string a hundred thousand times.
class Reader {
 public:
  explicit Reader(KeyCase key_case, size_t budget_bytes = size_t{16} << 20)
      : key_case_(key_case), budget_(budget_bytes) {}

  // The entries of a mapping in document order. A null node has none; any
  // other node that is not a mapping, a key that is not a scalar and a key
  // that occurs twice (after case folding, with KeyCase::Fold) are errors.
  util::Result<std::vector<Entry>> Mapping(const YAML::Node& node, std::string_view path);

  // A string from any scalar: numbers and booleans as written. A null node
  // gives "". Sequences and mappings are errors.
  util::Result<std::string> String(const YAML::Node& node, std::string_view path);

  // true/false, the strings "1", "t", "T", "TRUE", "true", "True" and their
  // false counterparts ("" is false), or a number (non-zero is true).
  util::Result<bool> Bool(const YAML::Node& node, std::string_view path);

  // An integer, a number with its fraction dropped, a boolean (1 or 0), or a
  // string holding a decimal, 0x, 0o or 0b integer ("" is 0).
  util::Result<int64_t> Int(const YAML::Node& node, std::string_view path);

  // A sequence of scalars, or one string split at its commas ("" is the empty
  // list), or another scalar as a list of one.
  util::Result<std::vector<std::string>> StringList(const YAML::Node& node, std::string_view path);

 private:
  util::Status Spend(size_t bytes, std::string_view path);

  KeyCase key_case_;
  size_t budget_;
  size_t spent_ = 0;
};

// The entry whose key is key, or nullptr.
const Entry* Find(const std::vector<Entry>& entries, std::string_view key);

}  // namespace vexlon::config::yaml
