#include "capture/detail_timestamp.hpp"

#include <array>
#include <charconv>
#include <ctime>

#include "util/local_time.hpp"

namespace vexlon::capture {
namespace {

constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
char Lower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualFold3(std::string_view a, std::string_view b) {
  if (a.size() != 3 || b.size() != 3) return false;
  for (size_t i = 0; i < 3; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view TrimSpace(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at runs of blanks; false when there are more than max fields.
template <size_t N>
bool SplitBlanks(std::string_view s, std::array<std::string_view, N>& fields, size_t& count) {
  count = 0;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i == s.size()) break;
    size_t start = i;
    while (i < s.size() && s[i] != ' ') ++i;
    if (count == N) return false;
    fields[count++] = s.substr(start, i - start);
  }
  return true;
}

std::optional<int> Number(std::string_view s, size_t min_digits, size_t max_digits) {
  if (s.size() < min_digits || s.size() > max_digits) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (!IsDigit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::optional<int> MonthOf(std::string_view s) {
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (EqualFold3(s, kMonths[i])) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

bool IsWeekday(std::string_view s) {
  for (auto w : kWeekdays) {
    if (EqualFold3(s, w)) return true;
  }
  return false;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

struct ClockTime {
  int hour, minute, second;
  uint32_t nanos;
};

// hh:mm:ss with a one- or two-digit hour and an optional fraction of a second.
std::optional<ClockTime> ParseClock(std::string_view s) {
  size_t c1 = s.find(':');
  if (c1 == std::string_view::npos) return std::nullopt;
  auto h = Number(s.substr(0, c1), 1, 2);
  std::string_view rest = s.substr(c1 + 1);
  if (rest.size() < 5 || rest[2] != ':') return std::nullopt;
  auto m = Number(rest.substr(0, 2), 2, 2);
  auto sec = Number(rest.substr(3, 2), 2, 2);
  if (!h || !m || !sec || *h > 23 || *m > 59 || *sec > 59) return std::nullopt;
  uint32_t nanos = 0;
  std::string_view frac = rest.substr(5);
  if (!frac.empty()) {
    if (frac.size() < 2 || frac.size() > 10 || frac[0] != '.') return std::nullopt;
    uint32_t scale = 100000000;
    for (char c : frac.substr(1)) {
      if (!IsDigit(c)) return std::nullopt;
      nanos += static_cast<uint32_t>(c - '0') * scale;
      scale /= 10;
    }
  }
  return ClockTime{*h, *m, *sec, nanos};
}

// A zone abbreviation as the detail writers print them: three upper-case
// letters, four or five ending in T (and a few named exceptions), or a numeric
// offset such as +03.
bool IsZoneAbbreviation(std::string_view s) {
  if (s == "ChST" || s == "MeST" || s == "WITA") return true;
  if (s.size() >= 3 && s.substr(0, 3) == "GMT") {
    if (s.size() == 3) return true;
    if (s[3] != '+' && s[3] != '-') return false;
    return Number(s.substr(4), 1, 2).has_value();
  }
  if (s[0] == '+' || s[0] == '-') {
    std::string_view d = s.substr(1);
    if (d.size() == 5 && d[2] == ':') return Number(d.substr(0, 2), 2, 2) && Number(d.substr(3), 2, 2);
    return d.size() == 2 || d.size() == 4 ? Number(d, d.size(), d.size()).has_value() : false;
  }
  if (s.size() < 3 || s.size() > 5) return false;
  for (char c : s) {
    if (!IsUpper(c)) return false;
  }
  return s.size() == 3 || s.back() == 'T';
}

// The UTC offset the local zone gives an abbreviation around the given wall
// clock time, preferring an abbreviation that is in effect at that moment (so
// CET and CEST each get their own offset).
std::optional<int32_t> LocalOffsetOf(std::string_view abbreviation, int64_t wall_as_utc) {
  std::optional<int32_t> any;
  // The zones a location uses within a year around the time cover its
  // standard and summer abbreviations.
  for (int step = 0; step <= 24; ++step) {
    int64_t probe = wall_as_utc + (step % 2 == 0 ? 1 : -1) * static_cast<int64_t>((step + 1) / 2) * 15 * 86400;
    time_t tt = static_cast<time_t>(probe);
    struct tm tm {};
    if (!util::LocalTime(tt, tm) || tm.tm_zone == nullptr || abbreviation != tm.tm_zone) continue;
    auto offset = static_cast<int32_t>(tm.tm_gmtoff);
    // In effect at the instant this offset gives?
    time_t at = static_cast<time_t>(wall_as_utc - offset);
    struct tm check {};
    if (util::LocalTime(at, check) && check.tm_zone != nullptr && abbreviation == check.tm_zone &&
        check.tm_gmtoff == offset) {
      return offset;
    }
    if (!any) any = offset;
  }
  return any;
}

struct Civil {
  int year, month, day;
  ClockTime clock;
};

int64_t WallSeconds(const Civil& c) {
  return util::DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)) * 86400 +
         c.clock.hour * 3600 + c.clock.minute * 60 + c.clock.second;
}

bool ValidDate(int year, int month, int day) { return day >= 1 && day <= DaysIn(year, month); }

}  // namespace

bool IsTimestampLine(std::string_view line) {
  if (line.size() < 4 || line[3] != ' ') return false;
  std::string_view head = line.substr(0, 3);
  for (auto w : kWeekdays) {
    if (head == w) return true;
  }
  return false;
}

util::Timestamp ParseDetailTimestamp(std::string_view line) {
  // weekday month day hh:mm:ss [zone] year; the day may be blank-padded, and
  // any run of blanks separates two fields.
  std::array<std::string_view, 6> f;
  size_t n = 0;
  if (!SplitBlanks(TrimSpace(line), f, n) || (n != 5 && n != 6)) return util::Timestamp::Now();
  std::string_view zone = n == 6 ? f[4] : std::string_view();
  std::string_view year_text = f[n - 1];
  auto month = MonthOf(f[1]);
  auto day = Number(f[2], 1, 2);
  auto clock = ParseClock(f[3]);
  auto year = Number(year_text, 4, 4);
  if (!IsWeekday(f[0]) || !month || !day || !clock || !year || !ValidDate(*year, *month, *day) ||
      (n == 6 && !IsZoneAbbreviation(zone))) {
    return util::Timestamp::Now();
  }
  int64_t wall = WallSeconds(Civil{*year, *month, *day, *clock});
  // An instant is kept in 64-bit nanoseconds (years 1677 to 2262): a date
  // outside that cannot be represented and reads as no date at all, never
  // as a wrapped one.
  auto nanos = [&](int64_t seconds) -> std::optional<int64_t> {
    int64_t ns = 0;
    if (__builtin_mul_overflow(seconds, int64_t{1000000000}, &ns) ||
        __builtin_add_overflow(ns, int64_t{clock->nanos}, &ns)) {
      return std::nullopt;
    }
    return ns;
  };
  int32_t offset = 0;
  if (!zone.empty() && zone != "UTC") offset = LocalOffsetOf(zone, wall).value_or(0);
  auto instant = nanos(wall - offset);
  if (!instant) return util::Timestamp::Now();
  if (zone.empty() || zone == "UTC") return util::Timestamp::UTC(*instant);
  return util::Timestamp::InZone(*instant, offset, zone);
}

std::optional<uint32_t> ParseDetailDate(std::string_view text) {
  text = TrimSpace(text);
  if (!text.empty() && IsDigit(text.front())) {
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && end == text.data() + text.size()) return v;
    return std::nullopt;
  }
  // month day year hh:mm:ss zone, as FreeRADIUS prints a date.
  std::array<std::string_view, 5> f;
  size_t n = 0;
  if (!SplitBlanks(text, f, n) || n != 5) return std::nullopt;
  auto month = MonthOf(f[0]);
  auto day = Number(f[1], 1, 2);
  auto year = Number(f[2], 4, 4);
  auto clock = ParseClock(f[3]);
  if (!month || !day || !year || !clock || clock->nanos != 0 || !ValidDate(*year, *month, *day)) {
    return std::nullopt;
  }
  int64_t wall = WallSeconds(Civil{*year, *month, *day, *clock});
  int64_t seconds;
  if (f[4] == "UTC" || f[4] == "GMT") {
    seconds = wall;
  } else if (auto offset = LocalOffsetOf(f[4], wall)) {
    seconds = wall - *offset;
  } else {
    return std::nullopt;
  }
  if (seconds < 0 || seconds > int64_t{UINT32_MAX}) return std::nullopt;
  return static_cast<uint32_t>(seconds);
}

}  // namespace vexlon::capture
