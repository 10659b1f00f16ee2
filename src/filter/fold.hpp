#pragma once
// Case-insensitive substring search for CONTAINS: both texts are compared
// lower-cased by the Unicode simple mapping. The needle is folded once when the
// filter is compiled; the searched text is folded on the fly, so a search never
// allocates. ASCII text (nearly every attribute value) takes a byte-wise path.
#include <string>
#include <string_view>
#include <vector>

namespace vexlon::filter {

class FoldedNeedle {
 public:
  explicit FoldedNeedle(std::string_view needle);

  // Whether the needle occurs in text, letter case ignored. Bytes that are not
  // valid UTF-8 compare as U+FFFD. An empty needle occurs in every text.
  bool FoundIn(std::string_view text) const;

 private:
  bool FoundInASCII(std::string_view text) const;
  bool FoundInUnicode(std::string_view text) const;

  std::vector<char32_t> folded_;  // the needle lower-cased, one code point each
  std::string ascii_;             // the same when every code point is ASCII
  bool is_ascii_ = true;
};

}  // namespace vexlon::filter
