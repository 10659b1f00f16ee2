/*
 * Turns a session's state, length and byte counts into the short texts of the sessions page, each
 * by a switch or by thresholds. None of these functions keeps state.
 */
#include "tui/session_format.hpp"

#include <fmt/format.h>

#include <chrono>

namespace vexlon::tui {

StateLook StateDisplay(session::State state) {
  switch (state) {
    case session::StatePending:
      return {"yellow", "AUTH"};
    case session::StateActive:
      return {"green", "ACTIVE"};
    case session::StateEnded:
      return {"gray", "ENDED"};
    case session::StateRejected:
      return {"red", "REJECT"};
  }
  // Reached only for a state value outside the four cases, since each case returns.
  return {"white", "?"};
}

std::string FormatSessionDuration(util::Duration d) {
  const int64_t s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  if (s < 60) return fmt::format("{}s", s);
  // Example: 125 s gives 2m5s, while 3725 s falls through and gives 1h2m with its 5 s dropped.
  if (s < 3600) return fmt::format("{}m{}s", s / 60, s % 60);
  return fmt::format("{}h{}m", s / 3600, (s % 3600) / 60);
}

std::string FormatBytes(uint64_t n) {
  constexpr uint64_t kKiB = 1024;
  constexpr uint64_t kMiB = kKiB * 1024;
  constexpr uint64_t kGiB = kMiB * 1024;
  const auto v = static_cast<double>(n);
  // Tests go largest unit first, so 1536 bytes passes only the K test and prints 1.5K; under 1024
  // the exact count is printed with B.
  if (n >= kGiB) return fmt::format("{:.1f}G", v / static_cast<double>(kGiB));
  if (n >= kMiB) return fmt::format("{:.1f}M", v / static_cast<double>(kMiB));
  if (n >= kKiB) return fmt::format("{:.1f}K", v / static_cast<double>(kKiB));
  return fmt::format("{}B", n);
}

}  // namespace vexlon::tui
