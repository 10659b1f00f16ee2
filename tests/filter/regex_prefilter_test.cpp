#include "filter/regex_prefilter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexlon::filter {
namespace {

re2::RE2::Options Options() {
  re2::RE2::Options options;
  options.set_log_errors(false);
  options.set_never_capture(true);
  return options;
}

// The prefilter may only say no where the expression does not match: every
// pattern against every text, and it must say no somewhere for the patterns
// that need a literal.
TEST(RegexPrefilter, RejectsOnlyWhatCannotMatch) {
  struct Pattern {
    std::string pattern;
    bool active;  // needs a literal the prefilter can look for
  } patterns[] = {
      {"user-1[2-5]34[0-9]", true},
      {"^guest|visitor$", true},
      {"(abc|def)ghi", true},
      {"ab+cd?e", false},   // no required string of three
      {"[0-9]+", false},    // no literal at all
      {"(?i)user", false},  // case folded by the pattern: left to RE2
      {"Ärger", false},     // a literal beyond ASCII
      {"NAS-\\d+\\.example", true},
  };
  const std::vector<std::string> texts = {
      "user-12345.isp", "user-99", "USER-12345", "guest-7", "visitor", "a-visitor", "abcghi", "defghi",
      "adefgh",         "abbbcde", "12",         "uſer",    "ÄRGER",   "Ärger",     "",       "NAS-1.example",
      "nas-1.example",
  };
  for (const Pattern& p : patterns) {
    const RegexPrefilter prefilter(p.pattern, Options());
    EXPECT_EQ(prefilter.Active(), p.active) << p.pattern;
    const re2::RE2 regex(p.pattern, Options());
    ASSERT_TRUE(regex.ok()) << p.pattern;
    bool rejected_some = false;
    for (const std::string& text : texts) {
      const bool matches = re2::RE2::PartialMatch(text, regex);
      const bool may = prefilter.MayMatch(text);
      if (matches) {
        EXPECT_TRUE(may) << p.pattern << " matches " << text;
      }
      rejected_some |= !may;
    }
    EXPECT_EQ(rejected_some, p.active) << p.pattern;
  }
}

}  // namespace
}  // namespace vexlon::filter
