#include "util/time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vexlon::util {
namespace {

constexpr int64_t kSec = 1000000000;
// 2024-03-05T14:03:09Z, a Tuesday.
constexpr int64_t kMarch5 = 1709647389;

// A time, its zone's offset, and how it should read.
struct TimeInZone {
  int64_t unix_nanos;
  int32_t offset;
  const char* want;
};

TEST(Timestamp, TextFormsInTheirOwnZone) {
  auto utc = Timestamp::UTC(kMarch5 * kSec + 123456789);
  EXPECT_EQ(utc.Clock(), "14:03:09.123");
  EXPECT_EQ(utc.RFC3339Nano(), "2024-03-05T14:03:09.123456789Z");
  EXPECT_EQ(utc.RFC3339(), "2024-03-05T14:03:09Z");
  EXPECT_EQ(utc.DetailHeader(), "Tue Mar  5 14:03:09 UTC 2024");

  auto cet = Timestamp::InZone(kMarch5 * kSec + 500000000, 3600, "CET");
  EXPECT_EQ(cet.Clock(), "15:03:09.500");
  EXPECT_EQ(cet.RFC3339Nano(), "2024-03-05T15:03:09.5+01:00");
  EXPECT_EQ(cet.DetailHeader(), "Tue Mar  5 15:03:09 CET 2024");

  auto no_abbrev = Timestamp::InZone(kMarch5 * kSec, -(5 * 3600 + 1800), "");
  EXPECT_EQ(no_abbrev.RFC3339Nano(), "2024-03-05T08:33:09-05:30");
  EXPECT_EQ(no_abbrev.DetailHeader(), "Tue Mar  5 08:33:09 -0530 2024");
}

// The clock is the time of day alone, worked out apart from the date: it must
// agree with the full form at the edges of a day, before 1970 and across a
// zone's offset.
TEST(Timestamp, ClockAgreesWithTheFullFormAtTheEdgesOfADay) {
  const TimeInZone cases[] = {
      {0, 0, "00:00:00.000"},
      {86399 * kSec + 999999999, 0, "23:59:59.999"},
      {-1, 0, "23:59:59.999"},  // the last nanosecond of 1969
      {-86400 * kSec * 365 + 45296 * kSec, 0, "12:34:56.000"},
      {kMarch5 * kSec + 7000000, -(14 * 3600 + 3 * 60 + 10), "23:59:59.007"},  // the day before, locally
      {kMarch5 * kSec, 10 * 3600, "00:03:09.000"},                             // the day after, locally
  };
  for (const auto& c : cases) {
    const auto t = Timestamp::InZone(c.unix_nanos, c.offset, "");
    EXPECT_EQ(t.Clock(), c.want) << c.unix_nanos;
    EXPECT_EQ(t.RFC3339Nano().substr(11, 8), std::string(c.want).substr(0, 8)) << c.unix_nanos;
  }
}

// The date and time of day are worked out once a second and kept: times
// that go back and forth between seconds, days and zones each print their own.
TEST(Timestamp, RFC3339KeepsNoStaleSecond) {
  const TimeInZone cases[] = {
      {kMarch5 * kSec + 1, 0, "2024-03-05T14:03:09.000000001Z"},
      {kMarch5 * kSec + 2, 0, "2024-03-05T14:03:09.000000002Z"},
      {(kMarch5 + 1) * kSec, 0, "2024-03-05T14:03:10Z"},
      {kMarch5 * kSec, 0, "2024-03-05T14:03:09Z"},
      {kMarch5 * kSec, 3600, "2024-03-05T15:03:09+01:00"},
      {(kMarch5 - 3600) * kSec, 3600, "2024-03-05T14:03:09+01:00"},  // the same local second, another zone
      {kMarch5 * kSec, 0, "2024-03-05T14:03:09Z"},
      {(kMarch5 - 86400) * kSec, 0, "2024-03-04T14:03:09Z"},
      {0, 0, "1970-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(Timestamp::InZone(c.unix_nanos, c.offset, "").RFC3339Nano(), c.want);
}

TEST(Timestamp, ZeroTimeIsYearOne) {
  Timestamp zero;
  EXPECT_TRUE(zero.IsZero());
  EXPECT_EQ(zero.RFC3339(), "0001-01-01T00:00:00Z");
  EXPECT_FALSE(Timestamp::UTC(0).IsZero());
  EXPECT_EQ(Timestamp::UTC(0).RFC3339(), "1970-01-01T00:00:00Z");
}

TEST(Timestamp, LocalZoneComesFromTheEnvironment) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  auto t = Timestamp::FromUnixLocal(kMarch5);
  EXPECT_EQ(t.UTCOffset(), 3600);
  EXPECT_EQ(t.Zone(), "CET");
  EXPECT_EQ(t.RFC3339(), "2024-03-05T15:03:09+01:00");
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace vexlon::util
