#pragma once
// Reads dictionary files in the FreeRADIUS text format into a Dictionary.
//
// Only ATTRIBUTE, VALUE, VENDOR, BEGIN-VENDOR, END-VENDOR and $INCLUDE mean
// anything here; every other line kind (ALIAS, BEGIN/END, MEMBER, FLAGS, ...) is
// skipped, so newer dictionaries with constructs we do not model still load.
// A parser lives for one top-level load: the set of files it has read ends
// include cycles and keeps a file from being read twice in that load.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "radius/dictionary.hpp"
#include "util/error.hpp"

namespace vexlon::radius {

// The longest line accepted, its line feed included.
inline constexpr size_t kMaxDictLineBytes = 65536;

// A dictionary number: "0x" hexadecimal, "0o" or a leading "0" octal, "0b"
// binary (prefix letters in either case), otherwise decimal; it must fit in
// `bits` bits. Errors read "invalid syntax" or "value out of range".
util::Result<uint32_t> ParseDictNumber(std::string_view text, int bits);

// Splits a byte source into lines (defined with the parser).
class DictLineReader;

class DictParser {
 public:
  // A stop request ends a load early with an error ("<file>:<line>: interrupted").
  explicit DictParser(Dictionary& dict, std::stop_token stop = {}) : dict_(dict), stop_(std::move(stop)) {}

  // Reads one file (relative paths against the working directory) and what it
  // includes. A file already read by this parser is skipped without error.
  util::Status ParseFile(const std::string& path);
  // Reads text that does not come from a file; relative includes resolve
  // against the working directory. `source` names the text in messages.
  util::Status ParseStream(std::istream& in, std::string_view source);

 private:
  util::Status Parse(DictLineReader& lines, std::string_view source);
  util::Status ParseLine(std::string_view source, int line_no, std::span<const std::string_view> fields);
  util::Status Attribute(std::span<const std::string_view> args);
  util::Status Value(std::span<const std::string_view> args);
  util::Status Vendor(std::span<const std::string_view> args);
  util::Status Include(std::string_view source, int line_no, std::string_view path);

  // Lines read between two looks at the stop token.
  static constexpr int kStopCheckLines = 1024;

  Dictionary& dict_;
  std::stop_token stop_;
  // Directory against which relative $INCLUDE paths resolve; empty for text
  // that does not come from a file.
  std::string base_dir_;
  // Absolute paths read in this load.
  std::unordered_set<std::string> included_;
  // The vendor of the open BEGIN-VENDOR block (a copy: a later VENDOR line may
  // replace the dictionary's record while the block is still open).
  std::optional<DictVendor> vendor_;
};

}  // namespace vexlon::radius
