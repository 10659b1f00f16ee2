#include "filter/narrowing.hpp"

#include <gtest/gtest.h>

#include <string>

#include "filter/filter.hpp"
#include "filter/sample_packets.hpp"

namespace vexlon::filter {
namespace {

using testing::Samples;

FilterPtr Compiled(const std::string& text) {
  auto f = Compile(text, Samples().dict.get());
  if (!f || *f == nullptr) throw std::runtime_error("does not compile: " + text);
  return *f;
}

struct Case {
  std::string narrower;
  std::string wider;
  bool narrows;
};

// What typing does to a filter, and what only looks like it. Whenever the
// answer is yes, the sample packets the narrower expression matches must be
// among those the wider one matches.
TEST(Narrows, KnowsWhatTypingNarrows) {
  const Case cases[] = {
      {"User-Name contains guest-", "User-Name contains guest", true},  // a character typed at the end
      {"User-Name contains xguest-7", "User-Name contains guest", true},
      {"User-Name contains guest", "User-Name contains guest-", false},  // one erased
      {"User-Name contains uest", "User-Name contains guest", false},
      {"User-Name contains GUEST-", "User-Name contains guest", false},  // unsure: not the same bytes
      {"User-Name contains g", "User-Name", true},                       // a comparison needs its attribute
      {"User-Name == guest-7", "User-Name", true},
      {"User-Name contains g", "NAS-Port", false},
      {"User-Name contains g AND NAS-Port == 5", "User-Name contains g", true},  // a term added
      {"NAS-Port == 5 AND User-Name contains gu", "NAS-Port == 5 AND User-Name contains g", true},
      {"User-Name contains g", "User-Name contains g OR NAS-Port == 5", true},
      {"User-Name contains g OR NAS-Port == 5", "User-Name contains g", false},
      {"User-Name contains gu OR NAS-Port == 5", "User-Name contains g OR NAS-Port == 5", true},
      {"NOT User-Name contains gu", "NOT User-Name contains g", false},  // NOT turns it round
      {"NOT User-Name contains g", "NOT User-Name contains gu", true},
      {"User-Name == guest-7", "User-Name == guest", false},  // equality does not grow
      {"Calling-Station-Id contains ab", "User-Name contains a", false},
      {"User-Name contains \"\xC3\xA9\"", "User-Name contains \"\xA9\"", false},  // not whole characters
      {"packet.warning contains Proxy-State", "packet.warning contains Proxy", false},
      {"User-Name contains g", "User-Name contains g", true},
  };
  for (const Case& c : cases) {
    const FilterPtr narrower = Compiled(c.narrower);
    const FilterPtr wider = Compiled(c.wider);
    EXPECT_EQ(Narrows(narrower->Root(), wider->Root()), c.narrows) << c.narrower << " within " << c.wider;
    if (!c.narrows) continue;
    for (const auto& [letter, packet] : Samples().packets) {
      if (narrower->Match(*packet)) {
        EXPECT_TRUE(wider->Match(*packet)) << c.narrower << " / " << c.wider << ": " << letter;
      }
    }
  }
}

// A chain far longer than anyone types is answered, not recursed into.
TEST(Narrows, LongChainsAreAnsweredSafely) {
  std::string chain = "User-Name contains g";
  for (int i = 0; i < 5000; ++i) chain += " AND NAS-Port == " + std::to_string(i);
  const FilterPtr longer = Compiled(chain);
  EXPECT_FALSE(Narrows(longer->Root(), Compiled("User-Name contains gu")->Root()));
  EXPECT_TRUE(Narrows(longer->Root(), longer->Root()));
}

}  // namespace
}  // namespace vexlon::filter
