#pragma once
// Durations in the notation users type and read: "1h30m", "500ms", "2m3.004s".
#include <chrono>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace vexlon::util {

using Duration = std::chrono::nanoseconds;

// Decimal numbers with unit suffixes ns, us (µs), ms, s, m, h, optionally signed;
// "0" alone is zero. Errors read: time: invalid duration "<text>".
Result<Duration> ParseDuration(std::string_view text);

// The canonical text: "1h0m0s", "2m3.004s", "12.5s", "350ms", "1.5µs", "0s".
std::string FormatDuration(Duration d);

}  // namespace vexlon::util
