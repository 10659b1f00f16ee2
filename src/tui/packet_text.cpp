/*
 * Turns packet codes and packets into the words, colour names and markup texts the main page
 * shows. The code functions are switch tables keyed by the numeric code. ShortCode falls back to
 * CodeName for codes it has no short form for. Truncate shortens cells on UTF-8 boundaries.
 * DetailText assembles the detail pane from the packet and, when one is given, from its
 * transaction detail, escaping each value it takes from either.
 */
#include "tui/packet_text.hpp"

#include "tui/checks_text.hpp"

#include <fmt/format.h>

#include "output/render.hpp"
#include "radius/attr_type.hpp"
#include "ui/markup.hpp"
#include "util/text.hpp"

namespace vexlon::tui {

std::string CodeName(radius::PacketCode code) {
  std::string_view name = radius::PacketCodeName(code);
  if (!name.empty()) return std::string(name);
  // A code PacketCodeName gives no name for reads as "Unknown-" followed by its number, so the
  // result is never empty.
  return fmt::format("Unknown-{}", code);
}

std::string ShortCode(radius::PacketCode code) {
  switch (code) {
    case 1:
      return "Auth-Req";
    case 2:
      return "Auth-Accept";
    case 3:
      return "Auth-Reject";
    case 4:
      return "Acct-Req";
    case 5:
      return "Acct-Resp";
    case 11:
      return "Auth-Chall";
    case 12:
      return "Status-Srv";
    case 40:
      return "Disc-Req";
    case 41:
      return "Disc-ACK";
    case 42:
      return "Disc-NAK";
    case 43:
      return "CoA-Req";
    case 44:
      return "CoA-ACK";
    case 45:
      return "CoA-NAK";
    // Any other code gets its full name through CodeName, so the TYPE cell always has text.
    default:
      return CodeName(code);
  }
}

std::string_view CodeColorTag(radius::PacketCode code) {
  switch (code) {
    case 1:
      return "aqua";
    case 2:
    case 41:
    case 44:
      return "green";
    case 3:
    case 42:
    case 45:
      return "red";
    case 4:
    case 5:
      return "blue";
    case 11:
      return "yellow";
    case 40:
    case 43:
      return "orange";
    default:
      return "white";
  }
}

std::string_view ResultString(radius::PacketCode code) {
  switch (code) {
    case 2:
      return "Accept";
    case 3:
      return "Reject";
    case 5:
      return "OK";
    case 11:
      return "Challenge";
    case 41:
    case 44:
      return "ACK";
    case 42:
    case 45:
      return "NAK";
    // Requests and unlisted codes give an empty word, which leaves the RESULT cell blank.
    default:
      return "";
  }
}

std::string_view ResultColor(radius::PacketCode code) {
  switch (code) {
    case 2:
    case 5:
    case 41:
    case 44:
      return "green";
    case 3:
    case 42:
    case 45:
      return "red";
    case 11:
      return "yellow";
    // The empty colour only ever comes with an empty ResultString, so Tagged writes no tag for it.
    default:
      return "";
  }
}

std::string Truncate(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // The cut starts at max_bytes - 1 and CharStart moves it to a character boundary. For example,
  // 30 bytes with max_bytes 25 keep at most 24 bytes plus the three UTF-8 bytes of "…". A
  // max_bytes of 0 leaves only "…".
  std::string out(text.substr(0, util::CharStart(text, max_bytes > 0 ? max_bytes - 1 : 0)));
  out += "…";
  return out;
}

std::string DetailTitle(const radius::Packet& packet) {
  return fmt::format(" Packet Detail: {} ({}) ", CodeName(packet.Code()), packet.Time().Clock());
}

std::string DetailText(const radius::Packet& packet, const TransactionDetail* transaction) {
  // The header line holds the code name in yellow and the time in bold.
  std::string out = fmt::format("[yellow]{}[white] — [::b]{}[::-]\n", CodeName(packet.Code()), packet.Time().Clock());
  // Without a source IP the endpoints line is left out entirely.
  if (packet.SrcIP()) {
    // "[::b]:1812" is an IPv6 endpoint, and a valid tag too: escaped like
    // every other value.
    std::string endpoints;
    output::AppendEndpoint(endpoints, packet.SrcIP(), packet.SrcPort());
    endpoints += " → ";
    output::AppendEndpoint(endpoints, packet.DstIP(), packet.DstPort());
    out += "[gray]";
    out += ui::Escape(endpoints);
    out += "[white]\n";
  }
  if (transaction != nullptr) {
    if (std::string block = TransactionBlock(*transaction); !block.empty()) {
      out += "\n";
      out += block;
    }
  }
  out += "\n";
  // The attribute's position i, not its name, finds its revealed value, so repeated attributes
  // keep their own values.
  const auto attrs = packet.Attributes();
  for (size_t i = 0; i < attrs.size(); ++i) {
    const radius::AVP& avp = attrs[i];
    out += "  ";
    // Attributes with a nonzero vendor id are drawn in lime, standard ones in aqua.
    out += avp.VendorID() != 0 ? "[lime]" : "[aqua]";
    out += ui::Escape(util::PadRight(avp.Name(), 30));
    out += "[white] = ";
    const transaction::RevealedValue* revealed =
        transaction != nullptr ? RevealedIn(transaction->revealed, i) : nullptr;
    // A value the transaction reveals replaces the attribute's plain string, as markup built by
    // RevealedMarkup.
    out += revealed != nullptr ? RevealedMarkup(*revealed) : ui::Escape(avp.StringValue());
    out += "\n";
  }
  // What the secrets prove, under the attributes it concerns.
  if (transaction != nullptr) {
    if (std::string block = ChecksBlock(transaction->facts.checks); !block.empty()) {
      out += "\n";
      out += block;
    }
  }
  return out;
}

}  // namespace vexlon::tui
