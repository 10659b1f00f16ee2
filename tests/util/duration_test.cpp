/*
 * Checks ParseDuration and FormatDuration against Go's duration text. Parsing takes a sign and a
 * run of number-and-unit pairs, where numbers may have fractions. Failures must carry Go's exact
 * "time:" messages. Formatting must give Go's String form. The ParseDuration cases must agree with
 * the FormatDuration cases where both appear, such as "2m3.004s".
 */
#include "util/duration.hpp"

#include <gtest/gtest.h>

namespace vexlon::util {
namespace {

using namespace std::chrono_literals;

// Parts add up unit by unit, so "2m3.004s" is 120s plus 3.004s, which is 123004ms.
TEST(ParseDuration, AcceptsGoNotation) {
  struct Case {
    const char* in;
    Duration want;
  } cases[] = {
      {"0", 0ns},       {"30s", 30s},           {"5m", 5min},   {"1h30m", 90min},      {"500ms", 500ms},
      {"1.5s", 1500ms}, {"2m3.004s", 123004ms}, {"10us", 10us}, {"10\xc2\xb5s", 10us}, {"7ns", 7ns},
      {"-1s", -1s},     {".5s", 500ms},         {"1h0m0s", 1h},
  };
  for (const auto& c : cases) {
    auto d = ParseDuration(c.in);
    ASSERT_TRUE(d) << c.in << ": " << d.error().Message();
    EXPECT_EQ(*d, c.want) << c.in;
  }
}

TEST(ParseDuration, RejectsWithGoMessages) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", "time: invalid duration \"\""},
      {"abc", "time: invalid duration \"abc\""},
      {"10", "time: missing unit in duration \"10\""},
      {"5x", "time: unknown unit \"x\" in duration \"5x\""},
      {"1h.", "time: invalid duration \"1h.\""},
      {"99999999999999h", "time: invalid duration \"99999999999999h\""},
  };
  for (const auto& c : cases) {
    auto d = ParseDuration(c.in);
    ASSERT_FALSE(d) << c.in;
    EXPECT_EQ(d.error().Message(), c.want);
  }
}

// 3723s splits into 1h, 2m and 3s. Zero parts are kept after the hours, so 1h prints "1h0m0s".
TEST(FormatDuration, GoText) {
  struct Case {
    Duration in;
    const char* want;
  } cases[] = {
      {0ns, "0s"},        {12500ms, "12.5s"},       {123004ms, "2m3.004s"}, {1h, "1h0m0s"},
      {350ms, "350ms"},   {1500ns, "1.5\xc2\xb5s"}, {999ns, "999ns"},       {2s, "2s"},
      {-1500ms, "-1.5s"}, {3723s, "1h2m3s"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.in), c.want);
}

}  // namespace
}  // namespace vexlon::util
