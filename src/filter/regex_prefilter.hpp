#pragma once
// What a regular expression needs a text to hold before it can match: the
// literal strings RE2 finds the expression requires (its FilteredRE2
// analysis), turned once into a table over which of them a text holds. A walk
// of a million values then mostly searches for a few short strings, and runs
// the expression only on the values that hold them. Matching allocates
// nothing, as filters must not.
#include <re2/re2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filter/fold.hpp"

namespace vexlon::filter {

class RegexPrefilter {
 public:
  RegexPrefilter(const std::string& pattern, const re2::RE2::Options& options);

  // False when the expression cannot match text; true when it may.
  bool MayMatch(std::string_view text) const {
    if (!active_) return true;
    uint64_t held = 0;
    for (size_t i = 0; i < atoms_.size(); ++i) {
      if (atoms_[i].FoundIn(text)) held |= uint64_t{1} << i;
    }
    return (passes_ >> held & 1) != 0;
  }
  // Whether it ever answers false (the expression requires some literal).
  bool Active() const { return active_; }

 private:
  std::vector<FoldedNeedle> atoms_;
  uint64_t passes_ = ~uint64_t{0};  // bit m: a text holding the atoms of mask m may match
  bool active_ = false;
};

}  // namespace vexlon::filter
