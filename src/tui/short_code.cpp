/*
 * Maps a RADIUS packet code to a short label through one switch. Any code not listed falls back to
 * the full code name from PacketCodeString.
 */
#include "tui/short_code.hpp"

#include <string_view>

namespace vexlon::tui {

std::string ShortCode(radius::PacketCode code) {
  namespace c = radius::code;
  std::string_view name;
  switch (code) {
    case c::kAccessRequest: name = "Auth-Req"; break;
    case c::kAccessAccept: name = "Auth-Accept"; break;
    case c::kAccessReject: name = "Auth-Reject"; break;
    case c::kAccountingRequest: name = "Acct-Req"; break;
    case c::kAccountingResponse: name = "Acct-Resp"; break;
    case c::kAccessChallenge: name = "Auth-Chall"; break;
    case c::kStatusServer: name = "Status-Srv"; break;
    case c::kDisconnectRequest: name = "Disc-Req"; break;
    case c::kDisconnectAck: name = "Disc-ACK"; break;
    case c::kDisconnectNak: name = "Disc-NAK"; break;
    case c::kCoARequest: name = "CoA-Req"; break;
    case c::kCoAack: name = "CoA-ACK"; break;
    case c::kCoAnak: name = "CoA-NAK"; break;
    // Unlisted codes return the full name at once and skip the copy below.
    default: return radius::PacketCodeString(code);
  }
  return std::string(name);
}

}  // namespace vexlon::tui
