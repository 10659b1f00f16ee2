/*
 * Answers character-class and lower-case questions for code points: ASCII is decided by
 * arithmetic, everything else by binary search over the tables declared in detail, which must stay
 * sorted by hi (ranges) or from (pairs).
 */
#include "filter/char_class.hpp"

#include <algorithm>

namespace vexlon::filter {
namespace {

bool InRanges(const detail::CodeRange* ranges, size_t n, char32_t c) {
  const detail::CodeRange* end = ranges + n;
  // The first range whose upper end is not below c is the only one that can hold it.
  const detail::CodeRange* r =
      std::lower_bound(ranges, end, c, [](const detail::CodeRange& range, char32_t v) { return range.hi < v; });
  // Example: with ranges {0x41,0x5A},{0x61,0x7A} and c=0x5F the search lands on the second range,
  // whose lo 0x61 exceeds c, so the result is false.
  return r != end && r->lo <= c;
}

}  // namespace

bool IsLetter(char32_t c) {
  // OR-ing 0x20 turns 'A' (0x41) into 'a' (0x61) and leaves lower-case letters as they are, so one
  // range test covers both cases.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return InRanges(detail::kLetterRanges, detail::kLetterRangesSize, c);
}

bool IsDecimalDigit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return InRanges(detail::kDigitRanges, detail::kDigitRangesSize, c);
}

bool IsSpace(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

char32_t ToLower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  const detail::LowerPair* begin = detail::kLowerPairs;
  const detail::LowerPair* end = begin + detail::kLowerPairsSize;
  const detail::LowerPair* p =
      std::lower_bound(begin, end, c, [](const detail::LowerPair& pair, char32_t v) { return pair.from < v; });
  // A code point missing from the table comes back unchanged.
  return (p != end && p->from == c) ? p->to : c;
}

}  // namespace vexlon::filter
