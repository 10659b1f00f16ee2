#pragma once
// Points in time that remember the zone they were taken in, so every text form
// (clock, RFC 3339, detail header) prints the time "in its own zone".
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexlon::util {

class Timestamp {
 public:
  // The zero time: year 1, January 1, 00:00:00 UTC.
  Timestamp() = default;

  static Timestamp Now();
  // unix_seconds + nanos, expressed in the local time zone.
  static Timestamp FromUnixLocal(int64_t unix_seconds, int64_t nanos = 0);
  // An instant in an explicit zone (offset east of UTC in seconds; abbreviation
  // such as "CET", empty when the zone has none).
  static Timestamp InZone(int64_t unix_nanos, int32_t utc_offset_seconds, std::string_view abbreviation);
  static Timestamp UTC(int64_t unix_nanos) { return InZone(unix_nanos, 0, "UTC"); }

  bool IsZero() const { return unix_seconds_ == kZeroUnixSeconds && nanos_ == 0; }
  int64_t UnixSeconds() const { return unix_seconds_; }
  int64_t UnixNanos() const { return unix_seconds_ * 1000000000 + nanos_; }
  uint32_t Nanos() const { return nanos_; }
  int32_t UTCOffset() const { return offset_; }
  std::string_view Zone() const { return {zone_.data(), zone_len_}; }

  // hh:mm:ss.mmm on the 24-hour clock, milliseconds truncated.
  std::string Clock() const;
  // 2006-01-02T15:04:05.999999999Z07:00 with trailing zeros of the fraction dropped.
  std::string RFC3339Nano() const;
  // 2006-01-02T15:04:05Z07:00.
  std::string RFC3339() const;
  // "Mon Jan  2 15:04:05 MST 2006" (zone as ±hhmm when it has no abbreviation).
  std::string DetailHeader() const;
  // "2006/01/02 15:04:05", the log line prefix.
  std::string LogStamp() const;

  void AppendClock(std::string& out) const;
  void AppendRFC3339(std::string& out, bool with_nanos) const;
  // RFC 3339 as above, written into buf instead of allocating; the view is valid
  // while buf is.
  static constexpr size_t kRFC3339Size = 64;
  std::string_view FormatRFC3339(std::span<char, kRFC3339Size> buf, bool with_nanos) const;

  friend bool operator==(const Timestamp& a, const Timestamp& b) {
    return a.unix_seconds_ == b.unix_seconds_ && a.nanos_ == b.nanos_;
  }
  friend auto operator<=>(const Timestamp& a, const Timestamp& b) {
    if (a.unix_seconds_ != b.unix_seconds_) return a.unix_seconds_ <=> b.unix_seconds_;
    return a.nanos_ <=> b.nanos_;
  }

  static constexpr int64_t kZeroUnixSeconds = -62135596800;

 private:
  struct Civil {
    int64_t year;
    int month, day, hour, minute, second, weekday;
  };
  Civil ToCivil() const;
  // hh:mm:ss, to a std::string or a fixed buffer.
  template <class Out>
  static void AppendTimeOfDay(Out& out, const Civil& c);
  template <class Out>
  void WriteRFC3339(Out& out, bool with_nanos) const;

  int64_t unix_seconds_ = kZeroUnixSeconds;
  uint32_t nanos_ = 0;
  int32_t offset_ = 0;
  std::array<char, 7> zone_{'U', 'T', 'C'};
  uint8_t zone_len_ = 3;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);

}  // namespace vexlon::util
