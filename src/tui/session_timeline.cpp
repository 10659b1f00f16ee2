/*
 * Builds the markup text of a session's timeline pane: a block of the session's fields, a rule,
 * then one line per attached packet, all appended to one growing string. In the pane's text,
 * values from sessions and packets pass through MarkupValue, so their brackets cannot act as tags.
 * The title is built as plain text with its values raw.
 */
#include "tui/session_timeline.hpp"

#include <fmt/format.h>

#include "radius/packet.hpp"
#include "tui/markup_value.hpp"
#include "tui/packet_text.hpp"
#include "tui/packet_type_color.hpp"
#include "tui/session_format.hpp"
#include "util/text.hpp"

namespace vexlon::tui {
namespace {

constexpr int kRuleWidth = 48;
constexpr size_t kCodeWidth = 12;

// What a timeline line says beside the packet type: why a reject happened, which
// accounting record it was, or that the server pushed a request at the NAS.
std::string PacketNote(const radius::Packet& p) {
  namespace code = radius::code;
  switch (p.Code()) {
    case code::kAccessReject:
      return p.GetString("Reply-Message");
    case code::kAccountingRequest:
      return p.GetString("Acct-Status-Type");
    case code::kDisconnectRequest:
    case code::kCoARequest:
      // Both server-pushed request types get the same note.
      return "DM";
    default:
      return {};
  }
}

void AppendPacketLine(std::string& out, const radius::Packet& p) {
  const std::string color(PacketTypeColor(radius::PacketCodeString(p.Code())));
  const std::string note = PacketNote(p);
  out += " [gray]";
  p.Time().AppendClock(out);
  out += "[white]  [";
  out += color;
  out += ']';
  // With no note the code goes in unpadded and the line ends; with a note the code is padded to
  // kCodeWidth, so the notes of successive lines start in one column.
  if (note.empty()) {
    out += ShortCode(p.Code());
    out += "[white]\n";
    return;
  }
  util::AppendPadded(out, ShortCode(p.Code()), kCodeWidth);
  out += "[white]  ";
  out += MarkupValue(note);
  out += '\n';
}

}  // namespace

std::string SessionTimelineText(const session::Session& s, const util::Timestamp& now) {
  const StateLook look = StateDisplay(s.State);
  std::string out;
  out += fmt::format(" [yellow::b]Session:[white::-] {}  [{}]{}[white]\n", MarkupValue(s.AcctSessionID), look.color,
                     look.label);
  out += fmt::format(" [yellow]User:[white] {}\n", MarkupValue(s.UserName));
  if (s.NASIPAddress) out += fmt::format(" [yellow]NAS:[white] {}\n", MarkupValue(s.NASIPAddress->ToString()));
  if (s.FramedIP) out += fmt::format(" [yellow]Framed-IP:[white] {}\n", MarkupValue(s.FramedIP->ToString()));
  if (!s.CallingStation.empty())
    out += fmt::format(" [yellow]Calling-Station:[white] {}\n", MarkupValue(s.CallingStation));
  out += fmt::format(" [yellow]Duration:[white] {}\n", FormatSessionDuration(s.Duration(now)));
  out += fmt::format(" [yellow]Traffic:[white] ↓{} ↑{}\n", FormatBytes(s.TotalInputBytes()),
                     FormatBytes(s.TotalOutputBytes()));
  if (!s.TerminateCause.empty()) {
    out += fmt::format(" [yellow]Terminate Cause:[white] [red]{}[white]\n", MarkupValue(s.TerminateCause));
  }
  out += "\n [yellow::b]Packet Timeline:[white::-]\n";
  out += " [gray]";
  // The rule is kRuleWidth copies of a multi-byte box character, so its byte length exceeds its
  // width on screen.
  for (int i = 0; i < kRuleWidth; ++i) out += "─";
  out += "[white]\n";
  for (const radius::PacketRef& p : s.Packets) {
    // Null packet references are skipped, and the lines after them are still written.
    if (p) AppendPacketLine(out, *p);
  }
  return out;
}

std::string SessionTimelineTitle(const session::Session& s) {
  // Values go in raw here, since the title is plain text and not markup.
  return fmt::format(" Session: {} — {} ", s.UserName, s.AcctSessionID);
}

}  // namespace vexlon::tui
