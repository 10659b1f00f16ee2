// Header lines and date texts of FreeRADIUS detail files.
#include "capture/detail_timestamp.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_time_zone.hpp"

namespace vexlon::capture {
namespace {

using testing::ScopedTimeZone;

// A line counts as a header on its first four characters alone: one of the seven weekday
// abbreviations in the letter case shown, then a space. So "Wed x" passes even though nothing
// after the space is read. A lowercase or all-capital name, a leading space, a tab, "Monday" or a
// bare "Mon" with no space does not pass.
TEST(DetailTimestampLineTest, RecognisesWeekdayPrefixesOnly) {
  struct Case {
    const char* line;
    bool header;
  };
  const Case cases[] = {
      {"Mon Jan  1 00:00:00 2024", true},
      {"Tue Mar  5 14:03:09 2024", true},
      {"Wed x", true},
      {"Thu ", true},
      {"Fri Dec 15 02:56:27 2026", true},
      {"Sat x", true},
      {"Sun x", true},
      {"mon Jan  1 00:00:00 2024", false},
      {"MON Jan", false},
      {" Mon Jan  1 00:00:00 2024", false},
      {"Mon", false},
      {"Monday Jan 1", false},
      {"Mon\tJan", false},
      {"\tUser-Name = \"bob\"", false},
      {"Xyz Jan", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTimestampLine(c.line), c.header) << c.line;
}

TEST(DetailTimestampParseTest, ReadsTheFourHeaderForms) {
  ScopedTimeZone tz("America/New_York");  // forms without a zone are UTC whatever the local zone
  struct Case {
    const char* line;
    const char* rfc3339;
    const char* zone;
  };
  // The day may be one digit, padded with a space or padded with a zero, and the hour may be one
  // digit. Runs of spaces, leading blanks and a trailing CR LF are skipped. Feb 29 is accepted
  // because 2024 is a leap year.
  const Case cases[] = {
      {"Tue Mar 5 14:03:09 2024", "2024-03-05T14:03:09Z", "UTC"},
      {"Tue Mar  5 14:03:09 2024", "2024-03-05T14:03:09Z", "UTC"},
      {"Tue Mar 05 14:03:09 2024", "2024-03-05T14:03:09Z", "UTC"},
      {"Tue Dec 15 02:56:27 2026", "2026-12-15T02:56:27Z", "UTC"},
      {"  Tue   Mar  5   14:03:09    2024 \r\n", "2024-03-05T14:03:09Z", "UTC"},
      {"Tue Mar  5 4:03:09 2024", "2024-03-05T04:03:09Z", "UTC"},
      {"Thu Feb 29 23:59:59 2024", "2024-02-29T23:59:59Z", "UTC"},
      {"Tue Mar  5 14:03:09 UTC 2024", "2024-03-05T14:03:09Z", "UTC"},
      // A zone that is neither UTC nor local: its name, offset zero.
      {"Tue Mar  5 14:03:09 JST 2024", "2024-03-05T14:03:09Z", "JST"},
      {"Tue Mar  5 14:03:09 AEST 2024", "2024-03-05T14:03:09Z", "AEST"},
      // The local zone's abbreviations give its offsets.
      {"Tue Mar  5 14:03:09 EST 2024", "2024-03-05T14:03:09-05:00", "EST"},
      {"Fri Jul  5 14:03:09 EDT 2024", "2024-07-05T14:03:09-04:00", "EDT"},
  };
  for (const auto& c : cases) {
    // Zone() keeps the name written in the line, so a foreign zone such as JST stays
    // distinguishable from UTC even though both parse with offset zero.
    util::Timestamp t = ParseDetailTimestamp(c.line);
    EXPECT_EQ(t.RFC3339(), c.rfc3339) << c.line;
    EXPECT_EQ(t.Zone(), c.zone) << c.line;
  }
}

TEST(DetailTimestampParseTest, LocalAbbreviationInEffectWins) {
  ScopedTimeZone tz("Europe/Berlin");
  // Worked: 14:03:09 CET is 13:03:09 UTC, one hour before the UTC reading of the same text
  // (1709647389), giving 1709643789. In July, CEST takes two hours off instead of one.
  EXPECT_EQ(ParseDetailTimestamp("Tue Mar  5 14:03:09 CET 2024").UnixSeconds(), 1709643789);
  EXPECT_EQ(ParseDetailTimestamp("Fri Jul  5 14:03:09 CEST 2024").UnixSeconds(), 1720180989);
  // CET named in summer: still the zone's CET offset.
  EXPECT_EQ(ParseDetailTimestamp("Fri Jul  5 14:03:09 CET 2024").UTCOffset(), 3600);
}

// No failure is reported to the caller: every unreadable line yields the current time. Each result
// must therefore fall between two clock readings taken around the call, to the second.
TEST(DetailTimestampParseTest, UnreadableHeaderGivesTheCurrentTime) {
  const char* lines[] = {
      "Tue Foo  5 14:03:09 2024",
      "Tue Feb 30 14:03:09 2024",
      "Tue Mar  5 24:00:00 2024",
      "Tue Mar  5 14:60:09 2024",
      "Tue Mar  5 14:03 2024",
      "Tue Mar  5 14:03:09 24",
      "Tue Mar  5 14:03:09 2024 x",
      "Tue Mar  5 14:03:09 utc 2024",
      "Tue Mar 123 14:03:09 2024",
      "Tue",
      "Xyz Mar  5 14:03:09 2024",
      "Tue Mar  5 14:3:09 2024",
      // Instants a 64-bit count of nanoseconds cannot hold: never wrapped
      // round into another century.
      "Fri Dec 31 23:59:59 9999",
      "Sat Jan  1 00:00:00 0000",
      "Fri Dec 31 23:59:59 UTC 9999",
      "Sat Apr 12 00:00:00 2262",
      "Mon Sep 20 00:00:00 1677",
      "Fri Dec 31 23:59:59 XYZT 9999",
  };
  for (const char* line : lines) {
    int64_t before = util::Timestamp::Now().UnixSeconds();
    // The bad lines cover a bad month, Feb 30, hour 24, minute 60, a missing seconds field, a
    // two-digit year, a trailing word, a lowercase zone and a one-digit minute, besides the
    // out-of-range years.
    int64_t got = ParseDetailTimestamp(line).UnixSeconds();
    int64_t after = util::Timestamp::Now().UnixSeconds();
    EXPECT_GE(got, before) << line;
    EXPECT_LE(got, after) << line;
  }
}

// ParseDetailDate returns seconds only when the instant is certain. That means a
// month-day-year-time text with UTC, GMT or an abbreviation of the local zone, or a bare decimal
// count within 0..4294967295. An unknown or missing zone, a date before 1970, a nonexistent Feb
// 29, fractional seconds or trailing text gives nullopt.
TEST(DetailDateTest, ReadsDatesWhoseInstantIsCertain) {
  ScopedTimeZone tz("Europe/Berlin");
  struct Case {
    const char* text;
    std::optional<uint32_t> seconds;
  };
  const Case cases[] = {
      {"Dec 15 2026 02:07:45 UTC", 1797300465u},
      {"Dec 15 2026 02:07:45 GMT", 1797300465u},
      {"Dec 15 2026 03:07:45 CET", 1797300465u},
      {"Mar  5 2024 14:03:09 UTC", 1709647389u},
      {"1797300465", 1797300465u},
      {"0", 0u},
      {"4294967295", 4294967295u},
      // Unknown zone, no zone, out of range, not a date.
      {"Dec 15 2026 02:07:45 JST", std::nullopt},
      {"Dec 15 2026 02:07:45", std::nullopt},
      {"4294967296", std::nullopt},
      {"-1", std::nullopt},
      {"Jan  1 1960 00:00:00 UTC", std::nullopt},
      {"Feb 29 2023 00:00:00 UTC", std::nullopt},
      {"Dec 15 2026 02:07:45.5 UTC", std::nullopt},
      {"12abc", std::nullopt},
      {"", std::nullopt},
  };
  // Berlin is the local zone here, so 03:07:45 CET and 02:07:45 UTC on Dec 15 2026 are the same
  // instant, 1797300465.
  for (const auto& c : cases) EXPECT_EQ(ParseDetailDate(c.text), c.seconds) << c.text;
}

}  // namespace
}  // namespace vexlon::capture
