#include "util/printable.hpp"

#include <algorithm>

namespace vexlon::util {

bool IsPrintable(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7f) return true;
  if (cp > 0x10ffff) return false;
  const detail::CodePointRange* begin = detail::kNotPrintableRanges;
  const detail::CodePointRange* end = begin + detail::kNotPrintableRangesSize;
  // The first range that ends at or after cp.
  const auto* r =
      std::lower_bound(begin, end, cp, [](const detail::CodePointRange& range, char32_t c) { return range.hi < c; });
  return r == end || cp < r->lo;
}

}  // namespace vexlon::util
