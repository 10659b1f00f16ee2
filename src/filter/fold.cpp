/*
 * Implements the case-insensitive search of FoldedNeedle. The constructor folds the needle once
 * through FoldedAt. FoundIn then picks one of two scans: a byte-wise scan against a lower-casing
 * table when the text is pure ASCII, or a code-point scan that folds the text as it reads it and
 * restarts at each character.
 */
#include "filter/fold.hpp"

#include <array>
#include <cstring>

#include "filter/char_class.hpp"
#include "util/text.hpp"

namespace vexlon::filter {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

constexpr std::array<uint8_t, 256> kLowerASCII = [] {
  std::array<uint8_t, 256> t{};
  // Only A to Z change; bytes from 0x80 map to themselves, and the table is only looked up for
  // ASCII text.
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(i >= 'A' && i <= 'Z' ? i + 32 : i);
  return t;
}();

char32_t FoldedAt(std::string_view s, size_t& i) {
  int32_t c = util::DecodeUTF8(s, i);
  return ToLower(c < 0 ? kReplacement : static_cast<char32_t>(c));
}

}  // namespace

FoldedNeedle::FoldedNeedle(std::string_view needle) {
  for (size_t i = 0; i < needle.size();) {
    char32_t c = FoldedAt(needle, i);
    folded_.push_back(c);
    if (c >= 0x80) is_ascii_ = false;
  }
  // Every code point is below 0x80 here, so narrowing each to a char loses nothing.
  if (is_ascii_) ascii_.assign(folded_.begin(), folded_.end());
}

bool FoldedNeedle::FoundIn(std::string_view text) const {
  if (folded_.empty()) return true;
  if (util::IsASCII(text)) {
    // ASCII lower-cases to ASCII, so a needle with other letters cannot occur.
    return is_ascii_ && FoundInASCII(text);
  }
  // Some non-ASCII letters lower-case into ASCII (the Kelvin sign into k).
  return FoundInUnicode(text);
}

bool FoldedNeedle::FoundInASCII(std::string_view text) const {
  const size_t m = ascii_.size();
  if (m > text.size()) return false;
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  const auto* n = reinterpret_cast<const uint8_t*>(ascii_.data());
  const uint8_t first = n[0];
  // m is at most text.size() after the check above, so last does not wrap. n[0] exists because
  // FoundIn comes here only with a non-empty needle.
  for (size_t i = 0, last = text.size() - m; i <= last; ++i) {
    if (kLowerASCII[t[i]] != first) continue;
    size_t k = 1;
    while (k < m && kLowerASCII[t[i + k]] == n[k]) ++k;
    if (k == m) return true;
  }
  return false;
}

bool FoldedNeedle::FoundInUnicode(std::string_view text) const {
  for (size_t start = 0; start < text.size();) {
    size_t i = start;
    size_t k = 0;
    while (k < folded_.size() && i < text.size() && FoldedAt(text, i) == folded_[k]) ++k;
    if (k == folded_.size()) return true;
    if (i >= text.size() && k > 0) {
      // The text ran out mid-match; later starts leave even less of it.
      return false;
    }
    util::DecodeUTF8(text, start);
  }
  return false;
}

}  // namespace vexlon::filter
