#pragma once
// The short texts of the sessions page: state labels, durations and byte
// counts. (Long texts are cut by Truncate of the packet list.)
#include <cstdint>
#include <string>
#include <string_view>

#include "session/session.hpp"
#include "util/duration.hpp"

namespace vexlon::tui {

struct StateLook {
  std::string_view color;  // a colour name of the markup
  std::string_view label;
};

// AUTH yellow, ACTIVE green, ENDED gray, REJECT red; "?" white for anything else.
StateLook StateDisplay(session::State state);

// "59s", "59m59s", "25h1m": whole seconds truncated; seconds dropped from an hour on.
std::string FormatSessionDuration(util::Duration d);

// "1023B", "1.5K", "1.0M", "2.0G" (binary units, one decimal).
std::string FormatBytes(uint64_t n);

}  // namespace vexlon::tui
