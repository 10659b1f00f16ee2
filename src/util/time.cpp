#include "util/time.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <ctime>

#include "util/local_time.hpp"
#include "util/mutex.hpp"

namespace vexlon::util {
namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

bool LocalTime(time_t t, struct tm& out) {
  // Guards the C library's zone data (see local_time.hpp), no data of ours.
  static Mutex mu;
  MutexLock lock(mu);
  return localtime_r(&t, &out) != nullptr;
}

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

Timestamp Timestamp::InZone(int64_t unix_nanos, int32_t offset, std::string_view abbreviation) {
  Timestamp t;
  t.unix_seconds_ = FloorDiv(unix_nanos, 1000000000);
  t.nanos_ = static_cast<uint32_t>(unix_nanos - t.unix_seconds_ * 1000000000);
  t.offset_ = offset;
  t.zone_len_ = static_cast<uint8_t>(std::min(abbreviation.size(), t.zone_.size()));
  for (size_t i = 0; i < t.zone_len_; ++i) t.zone_[i] = abbreviation[i];
  return t;
}

Timestamp Timestamp::FromUnixLocal(int64_t unix_seconds, int64_t nanos) {
  time_t tt = static_cast<time_t>(unix_seconds);
  struct tm tm {};
  Timestamp t;
  if (!LocalTime(tt, tm)) {
    t = InZone(0, 0, "UTC");
  } else {
    t = InZone(0, static_cast<int32_t>(tm.tm_gmtoff), tm.tm_zone != nullptr ? tm.tm_zone : "");
  }
  t.unix_seconds_ = unix_seconds + FloorDiv(nanos, 1000000000);
  t.nanos_ = static_cast<uint32_t>(nanos - FloorDiv(nanos, 1000000000) * 1000000000);
  return t;
}

Timestamp Timestamp::Now() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  // The zone only changes at offset transitions: cache it per second.
  thread_local int64_t cached_second = INT64_MIN;
  thread_local Timestamp cached;
  if (ts.tv_sec != cached_second) {
    cached = FromUnixLocal(ts.tv_sec, 0);
    cached_second = ts.tv_sec;
  }
  Timestamp t = cached;
  t.nanos_ = static_cast<uint32_t>(ts.tv_nsec);
  return t;
}

Timestamp::Civil Timestamp::ToCivil() const {
  int64_t local = unix_seconds_ + offset_;
  int64_t days = FloorDiv(local, 86400);
  int64_t secs = local - days * 86400;
  // civil_from_days
  int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  Civil c{};
  c.year = y + (m <= 2);
  c.month = static_cast<int>(m);
  c.day = static_cast<int>(d);
  c.hour = static_cast<int>(secs / 3600);
  c.minute = static_cast<int>(secs / 60 % 60);
  c.second = static_cast<int>(secs % 60);
  c.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  return c;
}

namespace {

// Fixed-width decimal digits; these texts are written for every packet of a
// headless run, so they avoid the general formatter.
template <class Out>
void AppendDigits(Out& out, int64_t v, int width) {
  char buf[20];
  int n = 0;
  uint64_t u = v < 0 ? 0 : static_cast<uint64_t>(v);
  do {
    buf[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u > 0 || n < width);
  while (n > 0) out += buf[--n];
}

// A std::string's appending interface over a fixed buffer that is always large
// enough for the text written to it.
class CharsOut {
 public:
  explicit CharsOut(char* p) : begin_(p), p_(p) {}
  void operator+=(char c) { *p_++ = c; }
  void append(const char* s, size_t n) {  // NOLINT(readability-identifier-naming): std::string's spelling
    for (size_t i = 0; i < n; ++i) *p_++ = s[i];
  }
  std::string_view View() const { return {begin_, static_cast<size_t>(p_ - begin_)}; }

 private:
  char* begin_;
  char* p_;
};

}  // namespace

template <class Out>
void Timestamp::AppendTimeOfDay(Out& out, const Civil& c) {
  AppendDigits(out, c.hour, 2);
  out += ':';
  AppendDigits(out, c.minute, 2);
  out += ':';
  AppendDigits(out, c.second, 2);
}

// Every packet's text line starts with this: only the time of day is worked
// out, not the date, and the twelve characters go in with one append.
void Timestamp::AppendClock(std::string& out) const {
  const int64_t local = unix_seconds_ + offset_;
  const auto secs = static_cast<uint32_t>(local - FloorDiv(local, 86400) * 86400);
  const uint32_t millis = nanos_ / 1000000;  // nanos_ is below a second
  const auto digit = [](uint32_t v) { return static_cast<char>('0' + v); };
  const char text[12] = {digit(secs / 36000),   digit(secs / 3600 % 10), ':',
                         digit(secs / 600 % 6), digit(secs / 60 % 10),   ':',
                         digit(secs % 60 / 10), digit(secs % 10),        '.',
                         digit(millis / 100),   digit(millis / 10 % 10), digit(millis % 10)};
  out.append(text, sizeof text);
}

std::string Timestamp::Clock() const {
  std::string out;
  AppendClock(out);
  return out;
}

template <class Out>
void Timestamp::WriteRFC3339(Out& out, bool with_nanos) const {
  // Packets come in time order, thousands to a second: the date and the time
  // of day are worked out once a second (on each thread), and only the
  // fraction and the zone every time.
  struct Second {
    int64_t local = INT64_MIN;
    std::array<char, kRFC3339Size> text{};
    size_t size = 0;
  };
  thread_local Second last;
  const int64_t local = unix_seconds_ + offset_;
  if (local != last.local) {
    const Civil c = ToCivil();
    CharsOut date(last.text.data());
    AppendDigits(date, c.year, 4);
    date += '-';
    AppendDigits(date, c.month, 2);
    date += '-';
    AppendDigits(date, c.day, 2);
    date += 'T';
    AppendTimeOfDay(date, c);
    last.size = date.View().size();
    last.local = local;
  }
  out.append(last.text.data(), last.size);
  if (with_nanos && nanos_ != 0) {
    char frac[10];
    uint32_t n = nanos_;
    for (int i = 8; i >= 0; --i) {
      frac[i] = static_cast<char>('0' + n % 10);
      n /= 10;
    }
    int len = 9;
    while (len > 0 && frac[len - 1] == '0') --len;
    out += '.';
    out.append(frac, static_cast<size_t>(len));
  }
  if (offset_ == 0) {
    out += 'Z';
  } else {
    int32_t o = offset_ < 0 ? -offset_ : offset_;
    out += offset_ < 0 ? '-' : '+';
    AppendDigits(out, o / 3600, 2);
    out += ':';
    AppendDigits(out, o / 60 % 60, 2);
  }
}

// Written into a buffer and appended once: a string's append checks its room
// for every character.
void Timestamp::AppendRFC3339(std::string& out, bool with_nanos) const {
  std::array<char, kRFC3339Size> buf;
  out.append(FormatRFC3339(buf, with_nanos));
}

std::string_view Timestamp::FormatRFC3339(std::span<char, kRFC3339Size> buf, bool with_nanos) const {
  CharsOut out(buf.data());
  WriteRFC3339(out, with_nanos);
  return out.View();
}

std::string Timestamp::RFC3339Nano() const {
  std::string out;
  AppendRFC3339(out, true);
  return out;
}

std::string Timestamp::RFC3339() const {
  std::string out;
  AppendRFC3339(out, false);
  return out;
}

std::string Timestamp::DetailHeader() const {
  Civil c = ToCivil();
  std::string zone(Zone());
  if (zone.empty()) {
    int32_t o = offset_ < 0 ? -offset_ : offset_;
    zone = fmt::format("{}{:02}{:02}", offset_ < 0 ? '-' : '+', o / 3600, o / 60 % 60);
  }
  return fmt::format("{} {} {:>2} {:02}:{:02}:{:02} {} {:04}", kWeekdays[c.weekday], kMonths[c.month - 1], c.day,
                     c.hour, c.minute, c.second, zone, c.year);
}

std::string Timestamp::LogStamp() const {
  Civil c = ToCivil();
  return fmt::format("{:04}/{:02}/{:02} {:02}:{:02}:{:02}", c.year, c.month, c.day, c.hour, c.minute, c.second);
}

}  // namespace vexlon::util
