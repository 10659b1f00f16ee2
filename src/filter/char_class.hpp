#pragma once
// Character classes of the filter language. Expressions are Unicode text: an
// attribute name may be written in any script, any Unicode white space
// separates tokens, and case-insensitive matching folds every script, not just
// ASCII. The tables come from the Unicode character database (char_tables.cpp).
#include <cstddef>
#include <cstdint>

namespace vexlon::filter {

// Letters of any category (Lu, Ll, Lt, Lm, Lo).
bool IsLetter(char32_t c);
// Decimal digits of any script (Nd).
bool IsDecimalDigit(char32_t c);
// The White_Space property.
bool IsSpace(char32_t c);
// The simple (one-to-one) lower-case mapping; c itself when it has none.
char32_t ToLower(char32_t c);

namespace detail {
struct CodeRange {
  uint32_t lo, hi;
};
struct LowerPair {
  uint32_t from, to;
};
extern const CodeRange kLetterRanges[];
extern const size_t kLetterRangesSize;
extern const CodeRange kDigitRanges[];
extern const size_t kDigitRangesSize;
extern const LowerPair kLowerPairs[];
extern const size_t kLowerPairsSize;
}  // namespace detail

}  // namespace vexlon::filter
