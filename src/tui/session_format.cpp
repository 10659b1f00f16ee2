#include "tui/session_format.hpp"

#include <fmt/format.h>

#include <chrono>

#include "util/text.hpp"

namespace vexlon::tui {

StateLook StateDisplay(session::State state) {
  switch (state) {
    case session::StatePending: return {"yellow", "AUTH"};
    case session::StateActive: return {"green", "ACTIVE"};
    case session::StateEnded: return {"gray", "ENDED"};
    case session::StateRejected: return {"red", "REJECT"};
  }
  return {"white", "?"};
}

std::string TruncateStr(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  const size_t limit = max > 0 ? max - 1 : 0;
  // The last character boundary at or before the byte limit; an invalid byte
  // counts as a character of its own, so the walk always moves on.
  size_t cut = 0;
  for (size_t i = 0; i < text.size();) {
    util::DecodeUTF8(text, i);
    if (i > limit) break;
    cut = i;
  }
  std::string out(text.substr(0, cut));
  out += "…";
  return out;
}

std::string FormatSessionDuration(util::Duration d) {
  const int64_t s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  if (s < 60) return fmt::format("{}s", s);
  if (s < 3600) return fmt::format("{}m{}s", s / 60, s % 60);
  return fmt::format("{}h{}m", s / 3600, (s % 3600) / 60);
}

std::string FormatBytes(uint64_t n) {
  constexpr uint64_t kKiB = 1024;
  constexpr uint64_t kMiB = kKiB * 1024;
  constexpr uint64_t kGiB = kMiB * 1024;
  const auto v = static_cast<double>(n);
  if (n >= kGiB) return fmt::format("{:.1f}G", v / static_cast<double>(kGiB));
  if (n >= kMiB) return fmt::format("{:.1f}M", v / static_cast<double>(kMiB));
  if (n >= kKiB) return fmt::format("{:.1f}K", v / static_cast<double>(kKiB));
  return fmt::format("{}B", n);
}

}  // namespace vexlon::tui
