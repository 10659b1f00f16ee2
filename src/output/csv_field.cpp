/*
 * Decides whether a CSV field must be quoted and appends it to a buffer, wrapping a quoted field
 * in double quotes and doubling each quote inside it.
 */
#include "output/csv_field.hpp"

#include <cstdint>

#include "util/text.hpp"

namespace vexlon::output {
namespace {

// Unicode White_Space.
bool IsSpace(int32_t cp) {
  switch (cp) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xa0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
      return true;
    default:
      // Code points 0x2000 through 0x200a, the run of fixed-width spaces, are whitespace too.
      return cp >= 0x2000 && cp <= 0x200a;
  }
}

}  // namespace

bool CSVFieldNeedsQuotes(std::string_view field) {
  // An empty field is written with nothing at all.
  if (field.empty()) return false;
  if (field == "\\.") return true;
  if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  size_t i = 0;
  // Only the first code point is tested, so leading whitespace such as a no-break space forces
  // quotes while whitespace later in the field does not.
  return IsSpace(util::DecodeUTF8(field, i));
}

void AppendCSVField(std::string& out, std::string_view field) {
  if (!CSVFieldNeedsQuotes(field)) {
    out.append(field);
    return;
  }
  out += '"';
  for (char c : field) {
    // Each quote is written twice: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace vexlon::output
