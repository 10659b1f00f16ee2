/*
 * Renders the pieces of the statistics dashboard from a snapshot as markup. The three column
 * builders return lines (heading, rule, body), RenderTrendChart draws a bar chart from trend
 * buckets, and FormatDuration and FormatNumber give the figures the pieces print. Each function
 * builds its text anew from its arguments. Values from packets, such as type names and NAS
 * addresses, go through MarkupValue.
 */
#include "tui/stats_format.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "tui/markup_value.hpp"
#include "tui/packet_type_color.hpp"

namespace vexlon::tui {
namespace {

constexpr size_t kTopLimit = 10;
constexpr size_t kTypeNameWidth = 20;
constexpr size_t kNASWidth = 18;
constexpr int kChartLevels = 5;

// Writes width copies of a multi-byte line character between a grey and a white tag.
std::string Rule(int width) {
  std::string out = "[gray]";
  for (int i = 0; i < width; ++i) out += "─";
  out += "[white]";
  return out;
}

// count × 100 ÷ total, truncated (so the shares may add up to less than 100).
uint64_t Percent(uint64_t count, uint64_t total) { return total == 0 ? 0 : count * 100 / total; }

}  // namespace

std::vector<std::string> FormatPacketTypes(const stats::Snapshot& snapshot) {
  std::vector<std::string> lines{"[yellow::b]Packet Types[white::-]", Rule(21)};
  for (const stats::TypeCount& t : snapshot.PacketTypes) {
    std::string line = "[";
    line += PacketTypeColor(t.Name);
    line += ']';
    line += MarkupValue(t.Name, kTypeNameWidth);
    line += "[white] ";
    line += FormatNumber(t.Count);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> FormatAuthResults(const stats::Snapshot& snapshot) {
  std::vector<std::string> lines{"[yellow::b]Auth Results[white::-]", Rule(18)};
  // Shares are taken of accepts, rejects and challenges together: 3 accepts, 1 reject and no
  // challenge give 75% and 25%, and the challenge line is left out.
  const uint64_t total = snapshot.AuthAccepts + snapshot.AuthRejects + snapshot.AuthChallenges;
  if (total == 0) {
    lines.emplace_back("[gray]No auth packets yet[white]");
    return lines;
  }
  lines.push_back(fmt::format("[green]Accept   {}[white] {}%", FormatNumber(snapshot.AuthAccepts),
                              Percent(snapshot.AuthAccepts, total)));
  lines.push_back(fmt::format("[red]Reject   {}[white] {}%", FormatNumber(snapshot.AuthRejects),
                              Percent(snapshot.AuthRejects, total)));
  if (snapshot.AuthChallenges > 0) {
    lines.push_back(fmt::format("[yellow]Challenge {}[white] {}%", FormatNumber(snapshot.AuthChallenges),
                                Percent(snapshot.AuthChallenges, total)));
  }
  return lines;
}

std::vector<std::string> FormatTopNAS(const stats::Snapshot& snapshot) {
  std::vector<std::string> lines{"[yellow::b]Top NAS (by volume)[white::-]", Rule(26)};
  if (snapshot.TopNAS.empty()) {
    lines.emplace_back("[gray]No NAS data yet[white]");
    return lines;
  }
  // Only the first kTopLimit entries are shown, in the snapshot's order.
  const size_t n = std::min(snapshot.TopNAS.size(), kTopLimit);
  for (size_t i = 0; i < n; ++i) {
    const stats::NASCount& nas = snapshot.TopNAS[i];
    std::string line = MarkupValue(nas.IP, kNASWidth);
    line += ' ';
    line += FormatNumber(nas.Count);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string RenderTrendChart(std::span<const stats::TrendBucket> buckets) {
  if (buckets.empty()) return {};
  std::string out = " [yellow::b]Traffic Trend (last 15 min, 1-min buckets)[white::-]\n";
  uint64_t max = 0;
  for (const auto& b : buckets) max = std::max(max, b.Count);
  // With every bucket at zero, a note replaces the five rows, whose thresholds would all be zero.
  if (max == 0) {
    out += " [gray]No data yet[white]\n";
    return out;
  }
  for (int level = kChartLevels; level >= 1; --level) {
    // max × level can only overflow past 3.6e18 packets a minute.
    const uint64_t threshold = max * static_cast<uint64_t>(level) / kChartLevels;
    // The width of four keeps the axis aligned up to 9999; a larger threshold widens its row and
    // pushes that row's bars right.
    out += fmt::format(" [gray]{:4d}[white]│", threshold);
    // A bucket fills each row whose threshold it reaches, so each column is a bar rising from the
    // base; a zero bucket stays blank even where a threshold truncates to zero, as max 3 does at
    // level 1.
    for (const auto& b : buckets) out += b.Count >= threshold && b.Count > 0 ? "[aqua]█[white]" : " ";
    out += '\n';
  }
  out += " [gray]    └";
  // One base character per bucket, under the bar columns.
  for (size_t i = 0; i < buckets.size(); ++i) out += "─";
  out += "[white]\n";
  return out;
}

std::string FormatDuration(util::Duration d) {
  constexpr int64_t kSecond = 1000000000;
  // Halves round up (away from zero); an uptime is never negative.
  const int64_t ns = std::max<int64_t>(d.count(), 0);
  // Example: 1.5 s rounds to 2 s, and 3661.4 s gives 01:01:01.
  const int64_t total = ns / kSecond + (ns % kSecond >= kSecond / 2 ? 1 : 0);
  return fmt::format("{:02d}:{:02d}:{:02d}", total / 3600, (total / 60) % 60, total % 60);
}

std::string FormatNumber(uint64_t n) {
  const std::string digits = std::to_string(n);
  // Under four digits there is nothing to separate.
  if (digits.size() < 4) return digits;
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    const size_t from_end = digits.size() - i;
    // A comma goes before each digit that starts a group of three counted from the end, so 1234567
    // gives 1,234,567.
    if (i > 0 && from_end % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string FormatNumber(int64_t n) {
  if (n >= 0) return FormatNumber(static_cast<uint64_t>(n));
  // Negating in unsigned arithmetic gives the magnitude even for the smallest int64_t, whose
  // signed negation would overflow.
  return "-" + FormatNumber(static_cast<uint64_t>(0) - static_cast<uint64_t>(n));
}

}  // namespace vexlon::tui
