#pragma once
// How one packet reads on the main page: the short type names, colours and
// result words of the packet table, the shortening of long cells, and the
// detail pane's text. Pure functions of the packet (and of what the
// transaction tracker says of it), so the table can build any row at draw time
// and tests can check every text without a screen.
#include <string>
#include <string_view>

#include "radius/packet.hpp"
#include "tui/transaction_text.hpp"

namespace vexlon::tui {

// "Auth-Req", "CoA-NAK"...; other codes by their full name or "Unknown-%d".
std::string ShortCode(radius::PacketCode code);
// The colour name the TYPE cell is drawn in.
std::string_view CodeColorTag(radius::PacketCode code);
// "Accept", "Reject", "OK", "Challenge", "ACK", "NAK", or empty.
std::string_view ResultString(radius::PacketCode code);
std::string_view ResultColor(radius::PacketCode code);
// The full name of the code, or "Unknown-%d".
std::string CodeName(radius::PacketCode code);

// text cut to at most max_bytes - 1 bytes and "…" when it is longer than
// max_bytes bytes. The cut never falls inside a UTF-8 sequence, so a name with
// accents or CJK characters is never shown with half a character.
std::string Truncate(std::string_view text, size_t max_bytes);

// The detail pane: the packet's name and time, its addresses, the block of its
// transaction (when given and the tracker pairs the packet), then one line per
// attribute. Markup; every value from a packet is escaped.
std::string DetailText(const radius::Packet& packet, const TransactionDetail* transaction = nullptr);
std::string DetailTitle(const radius::Packet& packet);

}  // namespace vexlon::tui
