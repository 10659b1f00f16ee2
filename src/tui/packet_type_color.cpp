/*
 * Looks a packet-type name up in a fixed table of eight names by exact, case-sensitive comparison.
 * It returns that name's colour, or "white" for anything else.
 */
#include "tui/packet_type_color.hpp"

#include <array>
#include <utility>

namespace vexlon::tui {

std::string_view PacketTypeColor(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kColors = {{
      {"Access-Request", "aqua"},
      {"Access-Accept", "green"},
      {"Access-Reject", "red"},
      {"Access-Challenge", "yellow"},
      {"Accounting-Request", "blue"},
      {"Accounting-Response", "blue"},
      {"CoA-Request", "orange"},
      {"Disconnect-Request", "orange"},
  }};
  // Names missing from the table, such as CoA-ACK, fall through to white.
  for (const auto& [type, color] : kColors) {
    if (type == name) return color;
  }
  return "white";
}

}  // namespace vexlon::tui
