/*
 * Turns the tracker's PacketFacts for one packet into text for the main page. LatencyCell picks
 * the word and colour of the LATENCY column from the role and outcome. PairedNumber picks which
 * store number goes with the packet. TransactionBlock builds the detail pane's lines from the
 * facts and the paired packet, using the Flags and PairedText helpers. Store numbers count from 0,
 * and every number shown passes through Shown.
 */
#include "tui/transaction_text.hpp"

#include <fmt/format.h>

#include <vector>

#include "output/render.hpp"
#include "tui/packet_text.hpp"
#include "ui/markup.hpp"
#include "util/text.hpp"

namespace vexlon::tui {
namespace {

using transaction::Outcome;
using transaction::Role;

// Labels are padded to this many characters, so the values in the block start in one column.
constexpr size_t kLabelWidth = 14;

// "#N" as users count packets: from 1, like the JSON output.
std::string Shown(int64_t number) { return fmt::format("#{}", number + 1); }

void AppendLine(std::string& out, std::string_view label, std::string_view value) {
  out += "  [aqua]";
  out += util::PadRight(label, kLabelWidth);
  out += "[white]";
  out += value;
  out += '\n';
}

// The paired packet's type, number and time; or its number, when the store
// has let it go.
std::string PairedText(const radius::PacketRef& paired, int64_t number) {
  // An empty reference still shows the number, so the user knows which packet was paired.
  if (!paired) return fmt::format("{} [gray](no longer stored)[white]", Shown(number));
  return fmt::format("{} {} at {}", ui::Escape(CodeName(paired->Code())), Shown(number),
                     ui::Escape(paired->Time().Clock()));
}

std::vector<std::string> Flags(const transaction::PacketFacts& f) {
  std::vector<std::string> flags;
  switch (f.role) {
    case Role::Retransmission:
      flags.push_back(fmt::format("[yellow]retransmission of {}[white]", Shown(f.related)));
      break;
    case Role::ReusedIdentifier:
      flags.push_back(fmt::format("[yellow]reuses the identifier of {}[white]", Shown(f.related)));
      break;
    case Role::Duplicate:
      flags.push_back(fmt::format("[gray]duplicate of {}[white] (the same datagram seen again)", Shown(f.related)));
      break;
    case Role::DuplicateResponse:
      flags.push_back(fmt::format("[gray]duplicate response to {}[white] (answered already)", Shown(f.related)));
      break;
    case Role::Unmatched:
      flags.emplace_back("[yellow]unmatched[white] (no request seen)");
      break;
    case Role::None:
    case Role::Request:
    case Role::Answer:
      break;
  }
  // The unanswered mark is added after any role flag, so a request-side packet can show both.
  if (f.IsRequestSide() && f.outcome == Outcome::Unanswered) flags.emplace_back("[red]unanswered[white]");
  return flags;
}

}  // namespace

std::string LatencyText(util::Duration latency) {
  std::string out;
  output::AppendMillis(out, latency);
  out += " ms";
  return out;
}

LatencyWord LatencyCell(const transaction::PacketFacts& facts) {
  switch (facts.role) {
    case Role::Request:
    case Role::ReusedIdentifier:
      // When an answer arrived but no latency was measured, or while the request still waits, the
      // cell shows the grey "…".
      if (facts.outcome == Outcome::Unanswered) return {"no answer", "red"};
      if (facts.outcome == Outcome::Answered && facts.latency) return {LatencyText(*facts.latency), "white"};
      return {"…", "gray"};
    case Role::Retransmission:
      // transaction counts the first sending as 1, so transaction 3 gives "rtx 2". A value of 1 or
      // less still shows "rtx 1".
      return {fmt::format("rtx {}", facts.transmission > 1 ? facts.transmission - 1 : 1), "yellow"};
    case Role::Answer:
      if (facts.latency) return {LatencyText(*facts.latency), "white"};
      // An Answer without a latency gets an empty word, like None.
      return {};
    case Role::Duplicate:
      return {"dup", "gray"};
    case Role::DuplicateResponse:
      return {"dup resp", "gray"};
    case Role::Unmatched:
      return {"unmatched", "yellow"};
    case Role::None:
      break;
  }
  return {};
}

int64_t PairedNumber(const transaction::PacketFacts& facts) {
  // A request side with no answer yet falls back to related, the packet it repeats or whose
  // identifier it reuses.
  if (facts.IsRequestSide()) return facts.answer >= 0 ? facts.answer : facts.related;
  switch (facts.role) {
    case Role::Answer:
    case Role::DuplicateResponse:
    case Role::Duplicate:
      return facts.related;
    // Any role not listed above gives -1.
    default:
      return -1;
  }
}

std::string TransactionBlock(const TransactionDetail& detail) {
  const transaction::PacketFacts& f = detail.facts;
  if (f.role == Role::None) return "";
  std::string out = "[yellow]Transaction[white]\n";
  const std::vector<std::string> flags = Flags(f);
  if (!flags.empty()) {
    std::string joined;
    // The flags are joined with ", " onto a single Flags line.
    for (const std::string& flag : flags) joined += (joined.empty() ? "" : ", ") + flag;
    AppendLine(out, "Flags", joined);
  }
  if (f.IsRequestSide()) {
    if (f.answer >= 0) {
      AppendLine(out, "Answer", PairedText(detail.paired, f.answer));
    } else if (f.outcome == Outcome::Pending) {
      AppendLine(out, "Answer", "[gray]none yet[white]");
    }
  } else if (f.role == Role::Answer || f.role == Role::DuplicateResponse) {
    AppendLine(out, "Request", PairedText(detail.paired, f.related));
  } else if (f.role == Role::Duplicate) {
    AppendLine(out, "Original", PairedText(detail.paired, f.related));
  }
  if (f.latency) {
    std::string latency = LatencyText(*f.latency) + " from the first transmission";
    if (f.latency_last) latency += ", " + LatencyText(*f.latency_last) + " from the last";
    AppendLine(out, "Latency", latency);
  }
  // The Transmissions line appears for the request side and for answers. "so far" is added only
  // while a request is still pending. A retransmission also says which sending it is.
  if (f.IsRequestSide() || f.role == Role::Answer) {
    std::string count = std::to_string(f.transmissions);
    if (f.IsRequestSide() && f.outcome == Outcome::Pending) count += " so far";
    if (f.role == Role::Retransmission) count += fmt::format(" (this is number {})", f.transmission);
    AppendLine(out, "Transmissions", count);
  }
  return out;
}

}  // namespace vexlon::tui
