#include "util/duration.hpp"

#include <cstdint>
#include <limits>

#include "util/text.hpp"

namespace vexlon::util {
namespace {

__extension__ typedef unsigned __int128 Wide;

Error InvalidDuration(std::string_view text) { return Error("time: invalid duration " + Quote(text)); }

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
  if (s == "0") return Duration(0);
  if (s.empty()) return Fail(InvalidDuration(text));
  Wide total = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || (s[0] >= '0' && s[0] <= '9'))) return Fail(InvalidDuration(text));
    uint64_t whole = 0;
    bool any_digits = false;
    size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      if (whole > (std::numeric_limits<uint64_t>::max() - 9) / 10) return Fail(InvalidDuration(text));
      whole = whole * 10 + static_cast<uint64_t>(s[i] - '0');
      any_digits = true;
    }
    uint64_t frac = 0, scale = 1;
    if (i < s.size() && s[i] == '.') {
      ++i;
      for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        any_digits = true;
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
    total += static_cast<Wide>(frac) * static_cast<uint64_t>(per) / scale;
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
  bool negative = ns < 0;
  uint64_t u = negative ? static_cast<uint64_t>(-(ns + 1)) + 1 : static_cast<uint64_t>(ns);
  std::string out;
  auto fraction = [](uint64_t v, int digits) {
    // v's last `digits` decimal digits as ".ddd" without trailing zeros.
    std::string f;
    bool printing = false;
    std::string rev;
    for (int k = 0; k < digits; ++k) {
      int digit = static_cast<int>(v % 10);
      v /= 10;
      printing = printing || digit != 0;
      if (printing) rev += static_cast<char>('0' + digit);
    }
    if (!rev.empty()) f = "." + std::string(rev.rbegin(), rev.rend());
    return std::make_pair(f, v);
  };
  if (u < 1000000000ULL) {
    // Below one second: the largest sub-second unit, with a fraction.
    int digits;
    const char* unit;
    if (u < 1000) {
      return (negative ? "-" : "") + std::to_string(u) + "ns";
    } else if (u < 1000000) {
      digits = 3, unit = "\xc2\xb5s";
    } else {
      digits = 6, unit = "ms";
    }
    auto [f, rest] = fraction(u, digits);
    out = std::to_string(rest) + f + unit;
  } else {
    auto [f, secs] = fraction(u, 9);
    uint64_t s = secs % 60, mins = secs / 60;
    out = std::to_string(s) + f + "s";
    if (mins > 0) {
      uint64_t m = mins % 60, h = mins / 60;
      out = std::to_string(m) + "m" + out;
      if (h > 0) out = std::to_string(h) + "h" + out;
    }
  }
  return (negative ? "-" : "") + out;
}

}  // namespace vexlon::util
