#pragma once
// The packet table's TIME column in its three modes, and the layout of the
// absolute one. display.timestamp_format is written in the reference-time
// notation the configuration file has always used for it ("15:04:05.000":
// the reference clock Mon Jan 2 15:04:05 MST 2006, each field standing for its
// own kind), so existing files keep their meaning.
#include <cstdint>
#include <string>
#include <string_view>

#include "util/time.hpp"

namespace vexlon::tui {

enum class TimeMode : uint8_t {
  Absolute,  // the time of day (in the layout chosen)
  Relative,  // seconds since the first listed packet
  Delta,     // seconds since the previous listed packet
};

// The next mode of the cycle Absolute → Relative → Delta → Absolute.
TimeMode NextTimeMode(TimeMode mode);
// The TIME column's header in a mode: "TIME", "TIME +FIRST", "TIME +PREV".
std::string_view TimeModeHeader(TimeMode mode);
// How the status line names a mode: "absolute", "relative", "delta".
std::string_view TimeModeName(TimeMode mode);

// time in layout, in the zone the timestamp carries. Recognised fields: 2006 06
// (year), 01 1 Jan January (month), 02 2 _2 (day), Mon Monday, 15 03 3 (hour),
// 04 4 (minute), 05 5 (second), .000 .000000 .000000000 and their ,
// forms (fraction, truncated), PM pm, MST, -0700 -07:00 Z0700 Z07:00 (zone).
// Everything else is copied as it stands.
std::string FormatTimeLayout(const util::Timestamp& time, std::string_view layout);

// A span of time as the relative and delta modes show it: seconds with
// microseconds, signed ("+0.000000", "+12.345678", "-0.001000" when packets
// arrived out of order).
std::string FormatSeconds(int64_t nanos);

}  // namespace vexlon::tui
