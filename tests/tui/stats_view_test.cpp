// The statistics dashboard: its texts for the edge cases of every section, and
// the page drawn into a memory canvas.
#include "tui/stats_view.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tui/stats_format.hpp"
#include "ui/ui_test_util.hpp"

namespace vexlon::tui {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using ui::test::find;
using ui::test::render;

std::vector<stats::TrendBucket> Trend(std::vector<uint64_t> counts) {
  std::vector<stats::TrendBucket> out;
  for (uint64_t c : counts) out.push_back({util::Timestamp(), c});
  return out;
}

TEST(StatsFormat, Numbers) {
  const struct {
    uint64_t n;
    const char* want;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {1234, "1,234"},
               {123456, "123,456"},
               {1234567, "1,234,567"},
               {UINT64_MAX, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.n), c.want) << c.n;
  EXPECT_EQ(FormatNumber(int64_t{12345}), "12,345");
  EXPECT_EQ(FormatNumber(int64_t{0}), "0");
}

TEST(StatsFormat, DurationsRoundToTheSecondHalvesUp) {
  const struct {
    util::Duration d;
    const char* want;
  } cases[] = {
      {util::Duration::zero(), "00:00:00"},
      {milliseconds(499), "00:00:00"},
      {milliseconds(500), "00:00:01"},
      {milliseconds(1500), "00:00:02"},  // not to even
      {seconds(3725) + milliseconds(600), "01:02:06"},
      {seconds(3600 * 100), "100:00:00"},
      {seconds(86399) + milliseconds(999), "24:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.d), c.want) << c.d.count();
}

TEST(StatsFormat, AuthResultsPercentagesAreTruncated) {
  stats::Snapshot s;
  EXPECT_EQ(FormatAuthResults(s),
            (std::vector<std::string>{"[yellow::b]Auth Results[white::-]", "[gray]──────────────────[white]",
                                      "[gray]No auth packets yet[white]"}));
  s.AuthAccepts = 3;
  s.AuthRejects = 1;
  auto lines = FormatAuthResults(s);
  ASSERT_EQ(lines.size(), 4u) << "no Challenge line without challenges";
  EXPECT_EQ(lines[2], "[green]Accept   3[white] 75%");
  EXPECT_EQ(lines[3], "[red]Reject   1[white] 25%");
  s.AuthAccepts = 1;
  s.AuthChallenges = 1;
  lines = FormatAuthResults(s);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "[green]Accept   1[white] 33%");
  EXPECT_EQ(lines[3], "[red]Reject   1[white] 33%");
  EXPECT_EQ(lines[4], "[yellow]Challenge 1[white] 33%");
  s.AuthAccepts = 1234567;
  s.AuthRejects = 0;
  s.AuthChallenges = 0;
  EXPECT_EQ(FormatAuthResults(s)[2], "[green]Accept   1,234,567[white] 100%");
}

TEST(StatsFormat, PacketTypesAndTopNAS) {
  stats::Snapshot s;
  EXPECT_EQ(FormatPacketTypes(s).size(), 2u);
  EXPECT_EQ(FormatPacketTypes(s)[1], "[gray]─────────────────────[white]");
  EXPECT_EQ(FormatTopNAS(s),
            (std::vector<std::string>{"[yellow::b]Top NAS (by volume)[white::-]",
                                      "[gray]──────────────────────────[white]", "[gray]No NAS data yet[white]"}));
  s.PacketTypes = {{1, "Access-Request", 1500}, {43, "CoA-Request", 2}, {99, "Unknown-99", 1}};
  auto types = FormatPacketTypes(s);
  ASSERT_EQ(types.size(), 5u);
  EXPECT_EQ(types[2], "[aqua]Access-Request      [white] 1,500");
  EXPECT_EQ(types[3], "[orange]CoA-Request         [white] 2");
  EXPECT_EQ(types[4], "[white]Unknown-99          [white] 1");
  for (int i = 0; i < 12; ++i) s.TopNAS.push_back({"10.0.0." + std::to_string(i), uint64_t(100 - i)});
  auto nas = FormatTopNAS(s);
  ASSERT_EQ(nas.size(), 12u) << "at most ten";
  EXPECT_EQ(nas[2], "10.0.0.0           100");
  EXPECT_EQ(nas[11], "10.0.0.9           91");
}

TEST(StatsFormat, TrendChartThresholds) {
  EXPECT_EQ(RenderTrendChart({}), "");
  const std::string title = " [yellow::b]Traffic Trend (last 15 min, 1-min buckets)[white::-]\n";
  EXPECT_EQ(RenderTrendChart(Trend(std::vector<uint64_t>(15, 0))), title + " [gray]No data yet[white]\n");

  // One bucket of 3: thresholds 3, 2, 1, 1, 0; a bar in every row for it only.
  std::vector<uint64_t> counts(15, 0);
  counts[14] = 3;
  const std::string bar = "[aqua]█[white]";
  const std::string blanks(14, ' ');
  std::string want = title;
  for (const char* t : {"   3", "   2", "   1", "   1", "   0"}) {
    want += std::string(" [gray]") + t + "[white]│" + blanks + bar + "\n";
  }
  want += " [gray]    └───────────────[white]\n";
  EXPECT_EQ(RenderTrendChart(Trend(counts)), want);

  // A bucket reaching a level's threshold fills it; below, a blank.
  const std::string chart = RenderTrendChart(Trend({10, 5, 4, 0, 2}));
  const std::string b = bar;
  EXPECT_NE(chart.find(" [gray]  10[white]│" + b + "    \n"), std::string::npos) << chart;
  EXPECT_NE(chart.find(" [gray]   8[white]│" + b + "    \n"), std::string::npos) << chart;
  EXPECT_NE(chart.find(" [gray]   6[white]│" + b + "    \n"), std::string::npos) << chart;
  EXPECT_NE(chart.find(" [gray]   4[white]│" + b + b + b + "  \n"), std::string::npos) << chart;
  EXPECT_NE(chart.find(" [gray]   2[white]│" + b + b + b + " " + b + "\n"), std::string::npos) << chart;
  EXPECT_NE(chart.find(" [gray]    └─────[white]\n"), std::string::npos) << chart;
}

TEST(StatsDashboard, NoPacketsYet) {
  const std::string want =
      " [yellow::b]Capture Duration:[white::-] 00:00:00    [yellow::b]Total Packets:[white::-] 0    "
      "[yellow::b]Rate:[white::-] 0.0/s\n\n"
      " [yellow::b]Packet Types[white::-] │ [yellow::b]Auth Results[white::-] │ "
      "[yellow::b]Top NAS (by volume)[white::-]\n"
      " [gray]─────────────────────[white] │ [gray]──────────────────[white] │ "
      "[gray]──────────────────────────[white]\n" +
      std::string(32, ' ') +
      "│ [gray]No auth packets yet[white] │ [gray]No NAS data yet[white]\n"
      "\n"
      "\n [yellow::b]Active Sessions:[white::-] 0\n";
  EXPECT_EQ(StatsDashboardText(stats::Snapshot{}), want);
}

TEST(StatsDashboard, EverySection) {
  stats::Snapshot s;
  s.Uptime = seconds(3725) + milliseconds(600);
  s.TotalPackets = 1234567;
  s.Rate = 12.25;
  s.PacketTypes = {{1, "Access-Request", 7},     {2, "Access-Accept", 5},       {3, "Access-Reject", 2},
                   {4, "Accounting-Request", 1}, {5, "Accounting-Response", 1}, {11, "Access-Challenge", 1}};
  s.AuthAccepts = 5;
  s.AuthRejects = 2;
  s.TopNAS = {{"10.0.0.1", 9}};
  s.TopRejectReasons = {{std::string(41, 'r'), 1234}, {std::string(40, 'q'), 2}, {"short", 1}};
  s.ActiveSessions = 4321;
  s.RejectTrend = Trend({0, 3});
  const std::string text = StatsDashboardText(s);

  EXPECT_EQ(text.substr(0, text.find('\n')),
            " [yellow::b]Capture Duration:[white::-] 01:02:06    [yellow::b]Total Packets:[white::-] 1,234,567    "
            "[yellow::b]Rate:[white::-] 12.2/s");
  // The packet-type column is longer than the others: their cells are empty,
  // padded to their widths.
  const std::string empty_cells = " │ " + std::string(25, ' ') + " │ \n";
  EXPECT_NE(text.find("\n [blue]Accounting-Request  [white] 1" + empty_cells), std::string::npos) << text;
  EXPECT_NE(text.find("\n [blue]Accounting-Response [white] 1" + empty_cells), std::string::npos) << text;
  EXPECT_NE(text.find("\n [aqua]Access-Request      [white] 7 │ [green]Accept   5[white] 71% │ 10.0.0.1           9\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n [green]Access-Accept       [white] 5 │ [red]Reject   2[white] 28% │ \n"), std::string::npos)
      << text;
  // Reasons: 41 bytes become 39 and an ellipsis; 40 stay whole.
  EXPECT_NE(text.find(" [yellow::b]Top Reject Reasons[white::-]\n [gray]──────────────────────────────[white]\n"
                      " [red]" +
                      std::string(39, 'r') +
                      "…[white] 1,234\n"
                      " [red]" +
                      std::string(40, 'q') +
                      "[white] 2\n"
                      " [red]short" +
                      std::string(35, ' ') + "[white] 1\n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Traffic Trend"), std::string::npos);
  EXPECT_TRUE(text.ends_with("[white]\n\n [yellow::b]Active Sessions:[white::-] 4,321\n")) << text;
}

TEST(StatsDashboard, PacketValuesNeverActAsMarkup) {
  stats::Snapshot s;
  s.AuthRejects = 1;
  s.TopRejectReasons = {{"[green]pwned\x1b[31m", 1}};
  s.TopNAS = {{"[yellow]nas\n", 1}};
  auto view = StatsView::NewStatsView();
  view->Update(s);
  ui::Canvas c = render(*view->Primitive(), 120, 30);
  const std::string all = c.Text();
  EXPECT_EQ(all.find('\x1b'), std::string::npos);
  auto reason = find(c, "[green]pwned\\x1b[31m");
  ASSERT_TRUE(reason) << all;
  EXPECT_EQ(c.At(reason->x, reason->y).style.fg, ui::colors::kRed);
  auto nas = find(c, "[yellow]nas\\n");
  ASSERT_TRUE(nas) << all;
  EXPECT_NE(c.At(nas->x, nas->y).style.fg, ui::colors::kYellow);
}

TEST(StatsView, DrawnPage) {
  stats::Snapshot s;
  s.TotalPackets = 999;
  s.AuthAccepts = 1;
  s.RejectTrend = Trend({1, 0});
  auto view = StatsView::NewStatsView();
  view->Update(s);
  ui::Canvas c = render(*view->Primitive(), 100, 30);
  EXPECT_NE(find(c, " Stats Dashboard (F4) "), std::nullopt);
  EXPECT_EQ(c.At(0, 0).style.fg, ui::colors::kAqua);
  EXPECT_NE(find(c, "Total Packets: 999 "), std::nullopt);
  auto bar = find(c, "│█");
  ASSERT_TRUE(bar) << c.Text();
  EXPECT_EQ(c.At(bar->x + 1, bar->y).style.fg, ui::colors::kAqua);
  auto heading = find(c, "Capture Duration:");
  ASSERT_TRUE(heading);
  EXPECT_EQ(c.At(heading->x, heading->y).style.fg, ui::colors::kYellow);
  EXPECT_EQ(c.At(heading->x, heading->y).style.attrs, ui::AttrBold);
  // Each update replaces the whole text.
  view->Update(stats::Snapshot{});
  c = render(*view->Primitive(), 100, 30);
  EXPECT_EQ(find(c, "Traffic Trend"), std::nullopt);
  EXPECT_NE(find(c, "Total Packets: 0 "), std::nullopt);
}

}  // namespace
}  // namespace vexlon::tui
