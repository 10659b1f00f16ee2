/*
 * Formats packet times for the TIME column. FormatTimeLayout turns a timestamp into a civil date
 * with ToCivil, shifted by the zone offset the timestamp carries, and then walks the layout,
 * replacing each recognised reference token and copying anything else. AppendZone writes the zone
 * tokens. FormatSeconds writes the signed spans used by the relative and delta modes. The three
 * TimeMode functions give the cycle order, the column header and the name of each mode.
 */
#include "tui/time_layout.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdlib>

namespace vexlon::tui {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

struct Civil {
  int64_t year;
  int month, day, hour, minute, second, weekday;
};

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's algorithm).
Civil ToCivil(int64_t local_seconds) {
  // Integer division truncates toward zero, so a time before the epoch gives a negative remainder;
  // the step below moves it into 0..86399 and takes one day off. Example: -1 gives days 0 and secs
  // -1, which becomes days -1 and secs 86399, that is 1969-12-31 23:59:59.
  int64_t days = local_seconds / 86400;
  int64_t secs = local_seconds % 86400;
  if (secs < 0) {
    secs += 86400;
    days -= 1;
  }
  Civil c{};
  // The +11 keeps the result non-negative when days % 7 is negative. Days 0 gives 11 % 7 = 4,
  // which indexes Thursday in kWeekdays. Days -1 gives (-1 + 11) % 7 = 3, Wednesday.
  c.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February count into the following year here, because the computed year starts in
  // March.
  c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
  c.hour = static_cast<int>(secs / 3600);
  c.minute = static_cast<int>(secs / 60 % 60);
  c.second = static_cast<int>(secs % 60);
  return c;
}

// offset is in seconds east of UTC, and any leftover seconds are dropped. Example: -19800 gives a
// = 19800, 19800 / 3600 = 5 and 19800 / 60 % 60 = 30, so "-05:30" with colon and "-0530" without.
// With z_for_utc set, an offset of 0 is written as "Z".
void AppendZone(std::string& out, int32_t offset, bool colon, bool z_for_utc) {
  if (z_for_utc && offset == 0) {
    out += 'Z';
    return;
  }
  const char sign = offset < 0 ? '-' : '+';
  const int32_t a = std::abs(offset);
  out += fmt::format("{}{:02}{}{:02}", sign, a / 3600, colon ? ":" : "", a / 60 % 60);
}

}  // namespace

TimeMode NextTimeMode(TimeMode mode) {
  switch (mode) {
    case TimeMode::Absolute:
      return TimeMode::Relative;
    case TimeMode::Relative:
      return TimeMode::Delta;
    case TimeMode::Delta:
      return TimeMode::Absolute;
  }
  // Only a value outside the three enumerators reaches this return.
  return TimeMode::Absolute;
}

std::string_view TimeModeHeader(TimeMode mode) {
  switch (mode) {
    case TimeMode::Absolute:
      return "TIME";
    case TimeMode::Relative:
      return "TIME +FIRST";
    case TimeMode::Delta:
      return "TIME +PREV";
  }
  return "TIME";
}

std::string_view TimeModeName(TimeMode mode) {
  switch (mode) {
    case TimeMode::Absolute:
      return "absolute";
    case TimeMode::Relative:
      return "relative";
    case TimeMode::Delta:
      return "delta";
  }
  return "absolute";
}

std::string FormatTimeLayout(const util::Timestamp& time, std::string_view layout) {
  const Civil c = ToCivil(time.UnixSeconds() + time.UTCOffset());
  // Hour 0 shows as 12, hour 12 as 12 and hour 13 as 1.
  const int hour12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
  std::string out;
  size_t i = 0;
  // Longest tokens first, so "2006" is not read as "2" and "006".
  auto take = [&](std::string_view token) {
    if (layout.substr(i).starts_with(token)) {
      i += token.size();
      return true;
    }
    return false;
  };
  // Each pass of the loop consumes one token or one copied character. A token is matched only at
  // the current position. For "15:04:05.000" the loop writes the 24-hour hour, copies ':', writes
  // the minute, copies ':', writes the second, then takes the fraction branch.
  while (i < layout.size()) {
    if (take("January")) {
      out += kMonths[static_cast<size_t>(c.month - 1)];
    } else if (take("Jan")) {
      out += kMonths[static_cast<size_t>(c.month - 1)].substr(0, 3);
    } else if (take("Monday")) {
      out += kWeekdays[static_cast<size_t>(c.weekday)];
    } else if (take("Mon")) {
      out += kWeekdays[static_cast<size_t>(c.weekday)].substr(0, 3);
    } else if (take("MST")) {
      out += time.Zone().empty() ? std::string_view("UTC") : time.Zone();
    } else if (take("2006")) {
      out += fmt::format("{:04}", c.year);
    } else if (take("Z07:00")) {
      AppendZone(out, time.UTCOffset(), true, true);
    } else if (take("Z0700")) {
      AppendZone(out, time.UTCOffset(), false, true);
    } else if (take("-07:00")) {
      AppendZone(out, time.UTCOffset(), true, false);
    } else if (take("-0700")) {
      AppendZone(out, time.UTCOffset(), false, false);
    } else if (take("01")) {
      out += fmt::format("{:02}", c.month);
    } else if (take("02")) {
      out += fmt::format("{:02}", c.day);
    } else if (take("_2")) {
      out += fmt::format("{:2}", c.day);
    } else if (take("03")) {
      out += fmt::format("{:02}", hour12);
    } else if (take("04")) {
      out += fmt::format("{:02}", c.minute);
    } else if (take("05")) {
      out += fmt::format("{:02}", c.second);
    } else if (take("06")) {
      out += fmt::format("{:02}", c.year % 100);
    } else if (take("15")) {
      out += fmt::format("{:02}", c.hour);
    } else if (take("PM")) {
      out += c.hour < 12 ? "AM" : "PM";
    } else if (take("pm")) {
      out += c.hour < 12 ? "am" : "pm";
    } else if ((layout[i] == '.' || layout[i] == ',') && i + 1 < layout.size() && layout[i + 1] == '0') {
      // A fraction of the second: as many digits as zeros, truncated.
      const char mark = layout[i];
      size_t digits = 0;
      ++i;
      while (i < layout.size() && layout[i] == '0' && digits < 9) ++digits, ++i;
      // The nanoseconds are zero-padded to nine digits, and only the leading ones are kept, so the
      // value is truncated. Example: 123456789 with ".000" gives ".123".
      const std::string nanos = fmt::format("{:09}", time.Nanos());
      out += mark;
      out += nanos.substr(0, digits);
    } else if (take("1")) {
      out += fmt::format("{}", c.month);
    } else if (take("2")) {
      out += fmt::format("{}", c.day);
    } else if (take("3")) {
      out += fmt::format("{}", hour12);
    } else if (take("4")) {
      out += fmt::format("{}", c.minute);
    } else if (take("5")) {
      out += fmt::format("{}", c.second);
    } else {
      out += layout[i++];
    }
  }
  return out;
}

std::string FormatSeconds(int64_t nanos) {
  const char sign = nanos < 0 ? '-' : '+';
  // Negating nanos + 1 and adding 1 only after the cast gives the magnitude even for the most
  // negative int64, whose own negation would overflow. Example: -1000000 gives a = 1000000, so
  // "-0.001000". 12345678901 gives "+12.345678". Zero takes '+'.
  const uint64_t a = nanos < 0 ? static_cast<uint64_t>(-(nanos + 1)) + 1 : static_cast<uint64_t>(nanos);
  return fmt::format("{}{}.{:06}", sign, a / 1000000000, a % 1000000000 / 1000);
}

}  // namespace vexlon::tui
