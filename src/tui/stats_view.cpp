/*
 * Assembles the statistics dashboard text and shows it in a text view. StatsDashboardText joins
 * the header line, the three formatted columns laid side by side, the top reject reasons, the
 * reject trend chart, the active session count and the transactions block (only when that block is
 * not empty). StatsView::Update replaces the view's whole text with the dashboard, plus an
 * optional panel, on each call.
 */
#include "tui/stats_view.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "tui/markup_value.hpp"
#include "tui/packet_text.hpp"
#include "tui/stats_format.hpp"
#include "tui/transaction_stats_format.hpp"
#include "util/text.hpp"

namespace vexlon::tui {
namespace {

constexpr size_t kFirstColumnWidth = 30;
constexpr size_t kSecondColumnWidth = 25;
constexpr size_t kReasonLimit = 10;
constexpr size_t kReasonWidth = 40;

void AppendColumns(std::string& out, const stats::Snapshot& snapshot) {
  const auto a = FormatPacketTypes(snapshot);
  const auto b = FormatAuthResults(snapshot);
  const auto c = FormatTopNAS(snapshot);
  // The tallest column sets the row count; shorter ones get empty cells, padded like the rest, so
  // the dividers stay in line.
  const size_t rows = std::max({a.size(), b.size(), c.size()});
  static const std::string kNone;
  // Columns line up on what the cells show: tags take no room on screen, a
  // wide character takes two columns.
  for (size_t i = 0; i < rows; ++i) {
    out += ' ';
    AppendMarkupPadded(out, i < a.size() ? a[i] : kNone, kFirstColumnWidth);
    out += " │ ";
    AppendMarkupPadded(out, i < b.size() ? b[i] : kNone, kSecondColumnWidth);
    out += " │ ";
    // The last column is left unpadded, since nothing follows it on the line.
    out += i < c.size() ? c[i] : kNone;
    out += '\n';
  }
}

void AppendRejectReasons(std::string& out, const stats::Snapshot& snapshot) {
  if (snapshot.TopRejectReasons.empty()) return;
  out += " [yellow::b]Top Reject Reasons[white::-]\n [gray]";
  for (int i = 0; i < 30; ++i) out += "─";
  out += "[white]\n";
  const size_t n = std::min(snapshot.TopRejectReasons.size(), kReasonLimit);
  for (size_t i = 0; i < n; ++i) {
    const stats::ReasonCount& r = snapshot.TopRejectReasons[i];
    out += " [red]";
    // A reason is cut to kReasonWidth before it is escaped, then padded to the same width, so the
    // counts after it line up.
    out += MarkupValue(Truncate(r.Reason, kReasonWidth), kReasonWidth);
    out += "[white] ";
    out += FormatNumber(r.Count);
    out += '\n';
  }
  out += '\n';
}

}  // namespace

std::string StatsDashboardText(const stats::Snapshot& snapshot) {
  std::string out;
  // Only a starting size; the string grows past it when needed.
  out.reserve(4096);
  out += fmt::format(
      " [yellow::b]Capture Duration:[white::-] {}    [yellow::b]Total Packets:[white::-] {}    "
      "[yellow::b]Rate:[white::-] {:.1f}/s\n\n",
      FormatDuration(snapshot.Uptime), FormatNumber(snapshot.TotalPackets), snapshot.Rate);
  AppendColumns(out, snapshot);
  out += '\n';
  AppendRejectReasons(out, snapshot);
  // The chart comes from RejectTrend and adds nothing when it has no buckets.
  out += RenderTrendChart(snapshot.RejectTrend);
  out += "\n [yellow::b]Active Sessions:[white::-] ";
  out += FormatNumber(snapshot.ActiveSessions);
  out += '\n';
  // The blank line and the block are added only when the block renders something.
  if (std::string transactions = RenderTransactions(snapshot.Transactions); !transactions.empty()) {
    out += '\n';
    out += transactions;
  }
  return out;
}

std::shared_ptr<StatsView> StatsView::NewStatsView() { return std::make_shared<StatsView>(); }

StatsView::StatsView() : view_(std::make_shared<ui::TextView>()) {
  view_->SetMarkup(true);
  // Long lines wrap at the view's edge, not at word boundaries.
  view_->SetWrap(true);
  view_->SetBorder(true);
  view_->SetBorderColor(ui::colors::kAqua);
  view_->SetTitle(" Stats Dashboard (F4) ");
}

void StatsView::Update(const stats::Snapshot& snapshot, const std::string& panel) {
  // The panel follows after one line break; with no panel, the text is the dashboard alone.
  view_->SetText(panel.empty() ? StatsDashboardText(snapshot) : StatsDashboardText(snapshot) + "\n" + panel);
}

}  // namespace vexlon::tui
