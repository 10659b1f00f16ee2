/*
 * Parses strings of number-and-unit pairs into nanoseconds and formats nanoseconds back into text.
 * ParseDuration adds each pair into a 128-bit total and rejects the input once the total passes
 * the int64 maximum. FormatDuration picks a unit by size and builds its text right to left at the
 * end of a buffer.
 */
#include "util/duration.hpp"

#include <cstdint>
#include <limits>

#include "util/text.hpp"

namespace vexlon::util {
namespace {

// 128 bits keep whole × per from overflowing before the range check.
__extension__ typedef unsigned __int128 Wide;

Error InvalidDuration(std::string_view text) { return Error("time: invalid duration " + Quote(text)); }

// 0 means an unknown unit, which the caller reports as an error.
int64_t UnitNanos(std::string_view unit) {
  if (unit == "ns") return 1;
  if (unit == "us" || unit == "\xc2\xb5s" || unit == "\xce\xbcs") return 1000;
  if (unit == "ms") return 1000000;
  if (unit == "s") return 1000000000;
  if (unit == "m") return 60LL * 1000000000;
  if (unit == "h") return 3600LL * 1000000000;
  return 0;
}

}  // namespace

Result<Duration> ParseDuration(std::string_view text) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // Only "0" may omit a unit; "-0" and "+0" also pass.
  if (s == "0") return Duration(0);
  if (s.empty()) return Fail(InvalidDuration(text));
  Wide total = 0;
  while (!s.empty()) {
    // Each pair must start with a digit or a dot, so "1hx" fails at the "x".
    if (!(s[0] == '.' || (s[0] >= '0' && s[0] <= '9'))) return Fail(InvalidDuration(text));
    uint64_t whole = 0;
    bool any_digits = false;
    size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      // Checking before multiplying keeps whole within uint64.
      if (whole > (std::numeric_limits<uint64_t>::max() - 9) / 10) return Fail(InvalidDuration(text));
      whole = whole * 10 + static_cast<uint64_t>(s[i] - '0');
      any_digits = true;
    }
    uint64_t frac = 0, scale = 1;
    if (i < s.size() && s[i] == '.') {
      ++i;
      for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        any_digits = true;
        // Fraction digits past the 18th are still consumed but ignored, so scale never exceeds
        // 10^18.
        if (scale < 1000000000000000000ULL) {
          frac = frac * 10 + static_cast<uint64_t>(s[i] - '0');
          scale *= 10;
        }
      }
    }
    if (!any_digits) return Fail(InvalidDuration(text));
    size_t u = i;
    while (u < s.size() && s[u] != '.' && !(s[u] >= '0' && s[u] <= '9')) ++u;
    std::string_view unit = s.substr(i, u - i);
    if (unit.empty()) return Fail(Error("time: missing unit in duration " + Quote(text)));
    int64_t per = UnitNanos(unit);
    if (per == 0) return Fail(Error("time: unknown unit " + Quote(unit) + " in duration " + Quote(text)));
    total += static_cast<Wide>(whole) * static_cast<uint64_t>(per);
    // The fraction is scaled and then truncated. For "1.5s": 1×10^9 + 5×10^9/10 = 1.5×10^9 ns.
    total += static_cast<Wide>(frac) * static_cast<uint64_t>(per) / scale;
    // The total is checked after every pair, so a later pair cannot bring it back into range.
    if (total > static_cast<Wide>(std::numeric_limits<int64_t>::max())) {
      return Fail(InvalidDuration(text));
    }
    s.remove_prefix(u);
  }
  auto n = static_cast<int64_t>(total);
  return Duration(negative ? -n : n);
}

std::string FormatDuration(Duration d) {
  int64_t ns = d.count();
  if (ns == 0) return "0s";
  const bool negative = ns < 0;
  // Negating ns+1 avoids overflow for the most negative value.
  uint64_t u = negative ? static_cast<uint64_t>(-(ns + 1)) + 1 : static_cast<uint64_t>(ns);

  // Written backwards from the end of a buffer, as the digits come.
  char buf[40];
  size_t w = sizeof buf;
  auto put = [&](char c) { buf[--w] = c; };
  auto put_text = [&](std::string_view t) {
    for (size_t i = t.size(); i > 0; --i) put(t[i - 1]);
  };
  auto put_int = [&](uint64_t v) {
    do {
      put(static_cast<char>('0' + v % 10));
      v /= 10;
    } while (v > 0);
  };
  // The last `digits` decimal digits of v as ".ddd" without trailing zeros;
  // returns what is left of v.
  auto put_fraction = [&](uint64_t v, int digits) {
    bool printing = false;
    for (int k = 0; k < digits; ++k) {
      int digit = static_cast<int>(v % 10);
      v /= 10;
      // Digits come lowest first, so trailing zeros are skipped until the first nonzero digit.
      // Zeros after that print. For example, 3004 ms as 9 fraction digits gives ".004".
      printing = printing || digit != 0;
      if (printing) put(static_cast<char>('0' + digit));
    }
    if (printing) put('.');
    return v;
  };

  if (u < 1000) {
    put_text("ns");
    put_int(u);
  } else if (u < 1000000) {
    put_text("\xc2\xb5s");
    // For example, 1500 ns gives the fraction ".5" and leaves 1, so the number reads "1.5".
    put_int(put_fraction(u, 3));
  } else if (u < 1000000000) {
    put_text("ms");
    put_int(put_fraction(u, 6));
  } else {
    put('s');
    // For example, 5400 s gives secs=5400, which writes "0s", then mins=90, which writes "30m",
    // then "1h", for "1h30m0s".
    uint64_t secs = put_fraction(u, 9);
    put_int(secs % 60);
    uint64_t mins = secs / 60;
    if (mins > 0) {
      put('m');
      put_int(mins % 60);
      if (mins / 60 > 0) {
        put('h');
        put_int(mins / 60);
      }
    }
  }
  if (negative) put('-');
  return std::string(buf + w, sizeof buf - w);
}

}  // namespace vexlon::util
