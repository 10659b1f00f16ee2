#pragma once
// Short names of packet codes, for narrow columns and timelines.
#include <string>

#include "radius/attr_type.hpp"

namespace vexlon::tui {

// "Auth-Req", "Acct-Resp", "CoA-NAK"...; for codes without a short name the
// code's full name, or "Unknown-<code>".
std::string ShortCode(radius::PacketCode code);

}  // namespace vexlon::tui
