#include "filter/regex_prefilter.hpp"

#include <re2/filtered_re2.h>

#include "util/text.hpp"

namespace vexlon::filter {
namespace {

// Shorter required strings are found in too many values to be worth it.
constexpr int kMinAtomLength = 3;
// The table has a bit per combination of atoms: at most 2^6.
constexpr size_t kMaxAtoms = 6;

}  // namespace

RegexPrefilter::RegexPrefilter(const std::string& pattern, const re2::RE2::Options& options) {
  // Flags set inside the pattern may ignore case in ways (the long s for an
  // s) that a search for the lowercased atoms would not: no prefilter then.
  if (!options.case_sensitive() || pattern.find("(?") != std::string::npos) return;
  re2::FilteredRE2 filtered(kMinAtomLength);
  int id = 0;
  if (filtered.Add(pattern, options, &id) != re2::RE2::NoError) return;
  std::vector<std::string> atoms;
  filtered.Compile(&atoms);
  if (atoms.empty() || atoms.size() > kMaxAtoms) return;
  for (const std::string& atom : atoms) {
    // The atoms come lowercased; a value is searched for them ignoring case.
    if (!util::IsASCII(atom)) return;
    atoms_.emplace_back(atom);
  }
  std::vector<int> held;
  std::vector<int> potential;
  for (uint64_t mask = 0; mask < uint64_t{1} << atoms.size(); ++mask) {
    held.clear();
    for (size_t i = 0; i < atoms.size(); ++i) {
      if ((mask >> i & 1) != 0) held.push_back(static_cast<int>(i));
    }
    filtered.AllPotentials(held, &potential);
    if (potential.empty()) {
      passes_ &= ~(uint64_t{1} << mask);
      active_ = true;
    }
  }
}

}  // namespace vexlon::filter
