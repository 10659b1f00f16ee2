#pragma once
// The colour a packet type is drawn in on the sessions and statistics pages:
// requests of a kind share a colour with their answers' outcome (green for
// acceptance, red for rejection), so a timeline reads at a glance.
#include <string_view>

namespace vexlon::tui {

// A colour name of the markup for the packet-type name ("Access-Request", ...);
// "white" for any other name.
std::string_view PacketTypeColor(std::string_view name);

}  // namespace vexlon::tui
