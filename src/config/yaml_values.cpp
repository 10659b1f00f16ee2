/*
 * Turns YAML text into checked settings values. The text is parsed once into a yaml-cpp node tree,
 * and ResolvePlain classifies plain scalars by the YAML core-schema rules. The Reader's accessors
 * then convert a node into a string, bool, integer, string list or ordered mapping entries. Each
 * accessor treats a null node as a default and rejects the wrong node kind through Mismatch, which
 * gives the path and position but never the text. Every copied string is charged through Spend
 * against one budget that the Reader accumulates across all its calls.
 */
#include "config/yaml_values.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

#include <yaml-cpp/depthguard.h>

#include "config/key_case.hpp"
#include "util/text.hpp"

namespace vexlon::config::yaml {
namespace {

// Charged on top of each key, string and list item, so a list of 1000 one-byte items costs 33000
// bytes of budget.
constexpr size_t kStringOverhead = 32;  // what one more string costs beside its text

// A character counts as a digit when HexDigitValue gives a value from 0 to base - 1, so 'a' passes
// in base 16 but fails in base 10; an empty run is never digits.
bool IsDigits(std::string_view s, int base) {
  if (s.empty()) return false;
  for (char c : s) {
    const int d = util::HexDigitValue(c);
    if (d < 0 || d >= base) return false;
  }
  return true;
}

// At most one sign is removed, so "--5" leaves "-5", which then fails the digit check.
std::string_view DropSign(std::string_view s, bool& negative) {
  negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  return s;
}

// Splits "0x1f" into its digits and base; a plain number is decimal (leading
// zeros do not make it octal).
std::string_view DigitsAndBase(std::string_view s, int& base) {
  // A prefix is taken only when something follows it: "0x" alone (size 2) stays decimal and fails
  // as digits, while "0x1f" gives base 16 and "1f".
  base = 10;
  if (s.size() > 2 && s[0] == '0') {
    switch (s[1]) {
      case 'x':
      case 'X':
        base = 16;
        return s.substr(2);
      case 'o':
      case 'O':
        base = 8;
        return s.substr(2);
      case 'b':
      case 'B':
        base = 2;
        return s.substr(2);
      default:
        break;
    }
  }
  return s;
}

// The sign comes before the prefix, so "-0x10" is an integer but "0x-10" is not.
bool IsIntText(std::string_view s) {
  bool negative;
  int base;
  std::string_view digits = DigitsAndBase(DropSign(s, negative), base);
  return IsDigits(digits, base);
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?, or .inf / .nan.
bool IsFloatText(std::string_view s) {
  bool negative;
  std::string_view body = DropSign(s, negative);
  if (body == ".inf" || body == ".Inf" || body == ".INF") return true;
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return true;
  // Example: "1.5e-3" has one integer digit, one fraction digit and a signed exponent, and it
  // consumes all of body.
  size_t i = 0;
  size_t int_digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++int_digits;
  size_t frac_digits = 0;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++frac_digits;
  }
  // A lone "." or an empty body has no digits on either side, so it is not a float; "1." and ".5"
  // are.
  if (int_digits == 0 && frac_digits == 0) return false;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  // Anything left unread makes the text a string: "1.5x" stops at 'x', and "1e" already failed for
  // lack of exponent digits.
  return i == body.size();
}

// Integers are tried before floats because "12" also fits the float grammar; an empty plain scalar
// is null.
ScalarType ResolvePlain(std::string_view s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return ScalarType::Null;
  if (s == "true" || s == "True" || s == "TRUE" || s == "false" || s == "False" || s == "FALSE") {
    return ScalarType::Bool;
  }
  if (IsIntText(s)) return ScalarType::Int;
  if (IsFloatText(s)) return ScalarType::Float;
  return ScalarType::String;
}

// OutOfRange is kept apart from Invalid so that Int can report a number that does not fit instead
// of a wrong type.
enum class IntParse { Ok, Invalid, OutOfRange };

IntParse ParseInteger(std::string_view s, int64_t& out) {
  bool negative;
  int base;
  std::string_view digits = DigitsAndBase(DropSign(s, negative), base);
  if (!IsDigits(digits, base)) return IntParse::Invalid;
  // The magnitude is read unsigned so that the sign can be applied after the range check.
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (ec == std::errc::result_out_of_range) return IntParse::OutOfRange;
  if (ec != std::errc() || end != digits.data() + digits.size()) return IntParse::Invalid;
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (negative) {
    // The negative range is one larger: -9223372036854775808 has magnitude kMaxPositive + 1, which
    // cannot be negated as an int64_t, so it is set to min() directly.
    if (magnitude > kMaxPositive + 1) return IntParse::OutOfRange;
    out = magnitude == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
  } else {
    if (magnitude > kMaxPositive) return IntParse::OutOfRange;
    out = static_cast<int64_t>(magnitude);
  }
  return IntParse::Ok;
}

// Expects text that IsFloatText accepted; if from_chars fails for another reason, v stays 0. The
// sign is applied last, so "-.inf" gives minus infinity.
double ParseFloat(std::string_view s) {
  bool negative;
  std::string_view body = DropSign(s, negative);
  double v = 0;
  if (body == ".inf" || body == ".Inf" || body == ".INF") {
    v = std::numeric_limits<double>::infinity();
  } else if (body == ".nan" || body == ".NaN" || body == ".NAN") {
    v = std::numeric_limits<double>::quiet_NaN();
  } else {
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    if (ec == std::errc::result_out_of_range) {
      // Too large or too small for a double: which one the exponent's sign tells.
      size_t e = body.find_first_of("eE");
      bool tiny = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-';
      // For example, a range error on "1e999" gives infinity and one on "1e-999" gives 0.0.
      v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
  }
  return negative ? -v : v;
}

std::string At(std::string_view path, const YAML::Node& node) {
  std::string out = path.empty() ? std::string("the document") : std::string(path);
  std::string pos = Position(node);
  if (!pos.empty()) out += " (" + pos + ")";
  return out;
}

util::Error Mismatch(std::string_view path, const YAML::Node& node, std::string_view want) {
  return util::Error(At(path, node) + ": expected " + std::string(want) + ", got " + std::string(KindOf(node)));
}

// yaml-cpp appends what it tripped over to some messages ("unknown escape
// character: q"); that text comes from the file and may be part of a secret.
std::string_view WithoutQuotedText(std::string_view msg) {
  // Everything from the first ": " on is dropped, so "unknown escape character: q" reads "unknown
  // escape character"; a message without ": " is kept whole.
  size_t colon = msg.find(": ");
  return colon == std::string_view::npos ? msg : msg.substr(0, colon);
}

// 1-based like Position, and it ends in ": " so that the reason can follow directly; a null mark
// adds nothing.
std::string MarkText(const YAML::Mark& mark) {
  if (mark.is_null()) return "";
  return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1) + ": ";
}

}  // namespace

std::string KeyPath(std::string_view parent, std::string_view key) {
  std::string out(parent);
  if (!out.empty()) out += kKeyPathSeparator;
  util::AppendEscapedControl(out, key);
  return out;
}

// The first matching handler wins, so the more specific yaml-cpp types are listed first; anything
// else derived from std::exception, such as an allocation failure, gets a generic message.
util::Result<YAML::Node> ParseDocument(std::string_view text) {
  try {
    return YAML::Load(std::string(text));
  } catch (const YAML::DeepRecursion& e) {
    return util::Fail("yaml: " + MarkText(e.mark) + "collections are nested too deeply");
  } catch (const YAML::ParserException& e) {
    return util::Fail("yaml: " + MarkText(e.mark) + std::string(WithoutQuotedText(e.msg)));
  } catch (const YAML::Exception& e) {
    return util::Fail("yaml: " + MarkText(e.mark) + std::string(WithoutQuotedText(e.msg)));
  } catch (const std::exception&) {
    return util::Fail("yaml: the document cannot be read");
  }
}

ScalarType TypeOf(const YAML::Node& node) {
  if (!node.IsDefined() || node.IsNull()) return ScalarType::Null;
  if (!node.IsScalar()) return ScalarType::String;  // callers ask only about scalars
  const std::string& tag = node.Tag();
  // A tag of "!", !!str or !!binary makes the scalar a string whatever its text; any other tag,
  // such as !!int, is ignored and the text decides.
  if (tag == "!" || tag == "tag:yaml.org,2002:str" || tag == "tag:yaml.org,2002:binary") return ScalarType::String;
  return ResolvePlain(node.Scalar());
}

bool IsNullValue(const YAML::Node& node) {
  // A scalar tagged !!str whose text is "null" is a string, not null.
  if (!node.IsDefined() || node.IsNull()) return true;
  return node.IsScalar() && TypeOf(node) == ScalarType::Null;
}

std::string_view KindOf(const YAML::Node& node) {
  if (node.IsMap()) return "a mapping";
  if (node.IsSequence()) return "a sequence";
  switch (TypeOf(node)) {
    case ScalarType::Null:
      return "null";
    case ScalarType::Bool:
      return "a boolean";
    case ScalarType::Int:
    case ScalarType::Float:
      return "a number";
    case ScalarType::String:
      break;
  }
  return "a string";
}

std::string Position(const YAML::Node& node) {
  // An undefined node, such as a key that was not found, has no mark to ask for.
  if (!node.IsDefined()) return "";
  YAML::Mark mark = node.Mark();
  if (mark.is_null()) return "";
  return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1);
}

// A linear scan in which the first match wins. Keys must be given in the form Mapping stored them,
// folded by FoldKey under KeyCase::Fold.
const Entry* Find(const std::vector<Entry>& entries, std::string_view key) {
  for (const auto& e : entries) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

util::Status Reader::Spend(size_t bytes, std::string_view path) {
  // spent_ only grows, so once the budget is passed every later call fails too. With the 16 MiB
  // default, an alias to a 1 MiB string fails on its 16th read: 16 × (1048576 + 32) exceeds
  // 16777216.
  spent_ += bytes + kStringOverhead;
  if (spent_ > budget_) {
    return util::Fail(std::string(path.empty() ? "the document" : path) +
                      ": the settings expand to more text than a settings file may hold");
  }
  return {};
}

util::Result<std::vector<Entry>> Reader::Mapping(const YAML::Node& node, std::string_view path) {
  std::vector<Entry> entries;
  // An absent or empty section reads as no entries, not as an error.
  if (IsNullValue(node)) return entries;
  if (!node.IsMap()) return util::Fail(Mismatch(path, node, "a mapping"));
  std::unordered_set<std::string> seen;
  for (auto it = node.begin(); it != node.end(); ++it) {
    // The iterator hands out a temporary pair: keep copies (nodes are handles).
    const YAML::Node key_node = it->first;
    if (!key_node.IsScalar()) return util::Fail(Mismatch(path, key_node, "a string as key"));
    // Folding happens before the duplicate check, so "Port" and "port" collide under
    // KeyCase::Fold; the folded form is what gets charged and stored.
    std::string key = key_case_ == KeyCase::Fold ? FoldKey(key_node.Scalar()) : key_node.Scalar();
    if (auto st = Spend(key.size(), path); !st) return util::Fail(st.error());
    // insert's second is false for a repeated key, and the message gives that key's own path and
    // position.
    if (!seen.insert(key).second) {
      return util::Fail(At(KeyPath(path, key), key_node) + ": the key occurs more than once" +
                        (key_case_ == KeyCase::Fold ? " (keys are not case-sensitive)" : ""));
    }
    entries.push_back(Entry{std::move(key), it->second});
  }
  return entries;
}

util::Result<std::string> Reader::String(const YAML::Node& node, std::string_view path) {
  // Null is not charged; every other scalar's text is charged before it is copied out.
  if (IsNullValue(node)) return std::string();
  if (!node.IsScalar()) return util::Fail(Mismatch(path, node, "a string"));
  const std::string& text = node.Scalar();
  if (auto st = Spend(text.size(), path); !st) return util::Fail(st.error());
  return text;
}

util::Result<bool> Reader::Bool(const YAML::Node& node, std::string_view path) {
  constexpr std::string_view kWant = "a boolean (true, false, 1 or 0)";
  // Null gives false. For other scalars the core-schema type decides, and only a string-typed
  // scalar falls through to the text table below.
  if (IsNullValue(node)) return false;
  if (!node.IsScalar()) return util::Fail(Mismatch(path, node, kWant));
  const std::string& text = node.Scalar();
  switch (TypeOf(node)) {
    case ScalarType::Null:
      return false;
    case ScalarType::Bool:
      // Any Bool-typed text starts with t or T for true and f or F for false, so the first
      // character is enough.
      return text[0] == 't' || text[0] == 'T';
    case ScalarType::Int: {
      int64_t v = 0;
      return ParseInteger(text, v) != IntParse::Ok || v != 0;  // out of range is not zero
    }
    case ScalarType::Float:
      // A float is true unless it is zero; ".nan" compares unequal to 0.0 and so is true.
      return ParseFloat(text) != 0.0;
    case ScalarType::String:
      break;
  }
  // Reached only for string-typed scalars, so a quoted "1" or "true" is accepted here by its text.
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True") return true;
  if (text.empty() || text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" ||
      text == "False") {
    return false;
  }
  return util::Fail(Mismatch(path, node, kWant));
}

util::Result<int64_t> Reader::Int(const YAML::Node& node, std::string_view path) {
  if (IsNullValue(node)) return int64_t{0};
  if (!node.IsScalar()) return util::Fail(Mismatch(path, node, "an integer"));
  const std::string& text = node.Scalar();
  ScalarType type = TypeOf(node);
  // true gives 1 and false gives 0.
  if (type == ScalarType::Bool) return int64_t{text[0] == 't' || text[0] == 'T'};
  if (type == ScalarType::Float) {
    double v = ParseFloat(text);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (std::isfinite(v) && v >= -9223372036854775808.0 && v < 9223372036854775808.0) {
      // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
      return static_cast<int64_t>(v);
    }
    return util::Fail(At(path, node) + ": the number does not fit in a 64-bit integer");
  }
  // A quoted empty string is 0; a quoted "42" still goes through ParseInteger by its text.
  if (type == ScalarType::String && text.empty()) return int64_t{0};
  int64_t v = 0;
  switch (ParseInteger(text, v)) {
    case IntParse::Ok:
      return v;
    case IntParse::OutOfRange:
      return util::Fail(At(path, node) + ": the number does not fit in a 64-bit integer");
    case IntParse::Invalid:
      break;
  }
  return util::Fail(Mismatch(path, node, "an integer"));
}

util::Result<std::vector<std::string>> Reader::StringList(const YAML::Node& node, std::string_view path) {
  std::vector<std::string> list;
  if (IsNullValue(node)) return list;
  if (node.IsSequence()) {
    size_t index = 0;
    for (auto it = node.begin(); it != node.end(); ++it, ++index) {
      // Each item is read with String, so items are charged one by one, and a mapping item fails
      // with a path such as "names[2]".
      auto item = String(*it, std::string(path) + "[" + std::to_string(index) + "]");
      if (!item) return util::Fail(item.error());
      list.push_back(std::move(*item));
    }
    return list;
  }
  if (!node.IsScalar()) return util::Fail(Mismatch(path, node, "a list of strings"));
  const std::string& text = node.Scalar();
  // Only string scalars are split: a plain 1.5 becomes the single item "1.5".
  if (TypeOf(node) != ScalarType::String) {
    if (auto st = Spend(text.size(), path); !st) return util::Fail(st.error());
    list.push_back(text);
    return list;
  }
  if (text.empty()) return list;
  // Parts are neither trimmed nor dropped when empty: "a,,b " gives "a", "" and "b ".
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    size_t end = comma == std::string::npos ? text.size() : comma;
    // Each part is charged separately, so n parts cost n times the overhead on top of their text.
    if (auto st = Spend(end - start, path); !st) return util::Fail(st.error());
    list.emplace_back(text, start, end - start);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return list;
}

}  // namespace vexlon::config::yaml
