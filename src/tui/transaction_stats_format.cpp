/*
 * Builds the markup for the transaction part of the statistics page from a TransactionStats
 * snapshot. RenderTransactions writes the totals and the overall percentiles, then two tables made
 * by LatencyTableLines, then the histogram from RenderLatencyHistogram. Latencies are shown
 * through ShortLatency, and histogram bucket edges through BucketLabel. Colour tags are added only
 * after a value has been padded to its column width, so the tags take no width.
 */
#include "tui/transaction_stats_format.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "tui/markup_value.hpp"
#include "tui/packet_text.hpp"
#include "tui/stats_format.hpp"
#include "util/text.hpp"

namespace vexlon::tui {
namespace {

constexpr size_t kNameWidth = 21;
constexpr int kBarWidth = 40;
constexpr size_t kLabelWidth = 10;
constexpr int64_t kMillisecond = 1000000;
constexpr int64_t kSecond = 1000 * kMillisecond;

std::string Heading(std::string_view text) { return fmt::format(" [yellow::b]{}[white::-]", text); }

// count × 100 ÷ total, one decimal.
std::string Share(uint64_t count, uint64_t total) {
  // A zero total gives "0%" instead of dividing by zero. Example: 3 of 8 gives "37.5%".
  if (total == 0) return "0%";
  return fmt::format("{:.1f}%", static_cast<double>(count) * 100 / static_cast<double>(total));
}

// An amount of the unit without trailing zeros: 0.5, 1, 30.
std::string Amount(int64_t ns, int64_t unit) {
  // The {:g} format drops trailing zeros. Example: 500000 ns in seconds gives 0.5, written "0.5",
  // and 30 s gives "30".
  return fmt::format("{:g}", static_cast<double>(ns) / static_cast<double>(unit));
}

std::string UnansweredCell(uint64_t unanswered, size_t width) {
  // The number is right-aligned to width before the red tags wrap it, so a red cell lines up with
  // the header.
  std::string text = fmt::format("{:>{}}", FormatNumber(unanswered), width);
  return unanswered > 0 ? "[red]" + text + "[white]" : text;
}

}  // namespace

std::string ShortLatency(std::optional<util::Duration> latency) {
  if (!latency) return "-";
  const double ms = static_cast<double>(latency->count()) / kMillisecond;
  // The precision shrinks as the value grows, keeping about three significant digits. Example:
  // 41.23 ms gives "41.2 ms", and 4123 ms moves to seconds as "4.12 s".
  if (ms < 10) return fmt::format("{:.2f} ms", ms);
  if (ms < 100) return fmt::format("{:.1f} ms", ms);
  if (ms < 1000) return fmt::format("{:.0f} ms", ms);
  const double s = ms / 1000;
  if (s < 10) return fmt::format("{:.2f} s", s);
  if (s < 100) return fmt::format("{:.1f} s", s);
  return fmt::format("{:.0f} s", s);
}

std::vector<std::string> LatencyTableLines(const std::vector<stats::LatencySummary>& rows, std::string_view what) {
  std::vector<std::string> lines;
  // These widths match the row format below: the name at kNameWidth, 8 for ANSWERED, 10 for
  // UNANSWERED (the width given to UnansweredCell), 7 for RTX and 8 for each latency.
  lines.push_back(fmt::format(" [gray]{:<{}} {:>8} {:>10} {:>7} {:>8} {:>8} {:>8} {:>8}[white]", what, kNameWidth,
                              "ANSWERED", "UNANSWERED", "RTX", "P50", "P95", "P99", "MAX"));
  for (const stats::LatencySummary& r : rows) {
    std::string line = " ";
    line += MarkupValue(Truncate(r.Name, kNameWidth), kNameWidth);
    line += fmt::format(" {:>8} ", FormatNumber(r.Answered));
    line += UnansweredCell(r.Unanswered, 10);
    line += fmt::format(" {:>7} {:>8} {:>8} {:>8} {:>8}", FormatNumber(r.Retransmissions), ShortLatency(r.P50),
                        ShortLatency(r.P95), ShortLatency(r.P99), ShortLatency(r.Max));
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string BucketLabel(util::Duration from, util::Duration below) {
  const int64_t lo = from.count();
  const int64_t hi = below.count();
  // Duration::max() marks the last, open-ended bucket, which gets only a lower bound. Its unit
  // comes from that bound: 30 s gives "≥ 30 s".
  if (below == util::Duration::max()) {
    return lo >= kSecond ? "≥ " + Amount(lo, kSecond) + " s" : "≥ " + Amount(lo, kMillisecond) + " ms";
  }
  // The unit follows the upper edge, so both edges share it. Example: 500 ms to 1 s gives "0.5-1
  // s", and 0 to 1 ms gives "< 1 ms".
  const int64_t unit = hi >= kSecond ? kSecond : kMillisecond;
  const char* name = unit == kSecond ? "s" : "ms";
  if (lo == 0) return fmt::format("< {} {}", Amount(hi, unit), name);
  return fmt::format("{}-{} {}", Amount(lo, unit), Amount(hi, unit), name);
}

std::string RenderLatencyHistogram(const std::vector<stats::LatencyBucket>& buckets) {
  uint64_t largest = 0;
  // The largest count is found first, because every bar is scaled against it. When it is 0, every
  // count is 0 and the division below is never reached.
  for (const auto& b : buckets) largest = std::max(largest, b.Count);
  std::string out;
  util::Duration from{};
  // from starts at zero, and each bucket's Below becomes the next bucket's lower edge, so the
  // buckets must come in rising order.
  for (const stats::LatencyBucket& b : buckets) {
    // Any answer at all shows as one cell at least.
    int cells = 0;
    if (b.Count > 0) {
      // The bar length is truncated. Example: a largest count of 200 and a count of 3 give 0.6
      // cells, so 0, which is then raised to 1.
      cells = static_cast<int>(static_cast<double>(b.Count) * kBarWidth / static_cast<double>(largest));
      cells = std::max(cells, 1);
    }
    out += " [gray]";
    std::string label = BucketLabel(from, b.Below);
    // Padding is counted in code points, not bytes, because "≥" takes several bytes. A label
    // already at or over kLabelWidth gets no padding.
    out += std::string(kLabelWidth > util::CodePointCount(label) ? kLabelWidth - util::CodePointCount(label) : 0, ' ');
    out += label;
    out += "[white] │";
    if (cells > 0) {
      out += "[aqua]";
      for (int i = 0; i < cells; ++i) out += "█";
      out += "[white] ";
      out += FormatNumber(b.Count);
    }
    out += '\n';
    from = b.Below;
  }
  return out;
}

std::string RenderTransactions(const stats::TransactionStats& stats) {
  const stats::LatencySummary& all = stats.All;
  const uint64_t ended = all.Answered + all.Unanswered;
  // Nothing is shown until at least one transaction is answered or unanswered.
  if (ended == 0) return "";
  std::string out = Heading("Transactions");
  out += fmt::format("   Answered: {}   Unanswered: ", FormatNumber(all.Answered));
  out += all.Unanswered > 0 ? "[red]" : "";
  out += fmt::format("{} ({})", FormatNumber(all.Unanswered), Share(all.Unanswered, ended));
  out += all.Unanswered > 0 ? "[white]" : "";
  out += fmt::format("   Retransmissions: {}\n", FormatNumber(all.Retransmissions));
  out += Heading("Latency");
  out += fmt::format("        p50 {}   p95 {}   p99 {}   max {}\n", ShortLatency(all.P50), ShortLatency(all.P95),
                     ShortLatency(all.P99), ShortLatency(all.Max));

  auto table = [&out](std::string_view title, const std::vector<stats::LatencySummary>& rows, size_t count,
                      std::string_view what) {
    out += '\n';
    out += Heading(title);
    out +=
        fmt::format(" [gray](worst first{})[white]\n",
                    count > rows.size() ? fmt::format(", {} of {}", rows.size(), FormatNumber(uint64_t{count})) : "");
    for (const std::string& line : LatencyTableLines(rows, what)) out += line + '\n';
  };
  table("Latency by NAS", stats.ByNAS, stats.NASCount, "NAS");
  table("Latency by server", stats.ByServer, stats.ServerCount, "SERVER");

  out += '\n';
  out += Heading("Latency histogram");
  out += " [gray](answers, from the first transmission)[white]\n";
  out += RenderLatencyHistogram(stats.Histogram);
  return out;
}

}  // namespace vexlon::tui
