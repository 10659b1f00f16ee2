// The statistics dashboard: its texts for the edge cases of every section, and
// the page drawn into a memory canvas.
#include "tui/stats_view.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tui/stats_format.hpp"
#include "tui/transaction_stats_format.hpp"
#include "ui/ui_test_util.hpp"

namespace vexlon::tui {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using ui::test::ColourOf;
using ui::test::find;
using ui::test::PlainText;
using ui::test::render;
using ui::test::StyleOf;

// The style each section heading is compared against. The whole Style is compared, so a heading
// must be yellow and bold with everything else left at its default.
const ui::Style kHeading = ui::Style{}.WithFg(ui::colors::kYellow).WithAttrs(ui::AttrBold);
const ui::Color kOrange = *ui::ColorFromName("orange");

// Builds trend buckets from the counts alone, in order, each with a default timestamp; the chart
// checks below show the first count drawn as the leftmost column.
std::vector<stats::TrendBucket> Trend(std::vector<uint64_t> counts) {
  std::vector<stats::TrendBucket> out;
  for (uint64_t c : counts) out.push_back({util::Timestamp(), c});
  return out;
}

// Each line of a section as shown.
std::vector<std::string> PlainLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(PlainText(line));
  return out;
}

// Digits are grouped in threes from the right, so 1000 is the first value to get a comma. The
// largest uint64_t keeps all twenty digits, and the int64_t overload groups the same way.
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

// Ties go up rather than to even: 500 ms becomes one second and 1500 ms two. 3725.6 s rounds to
// 3726 s, which is 1 h, 2 min and 6 s. Hours never wrap into days: 86399.999 s rounds to 86400 s
// and shows 24 hours, and 100 hours take three digits.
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
  auto lines = FormatAuthResults(s);
  EXPECT_EQ(PlainLines(lines), (std::vector<std::string>{"Auth Results", "──────────────────", "No auth packets yet"}));
  EXPECT_EQ(StyleOf(lines[0], "Auth Results"), kHeading);
  EXPECT_EQ(ColourOf(lines[1], "──────────────────"), ui::colors::kGray);
  EXPECT_EQ(ColourOf(lines[2], "No auth packets yet"), ui::colors::kGray);
  // 3 of 4 is exactly 75%. The Challenge line is left out while its count is zero.
  s.AuthAccepts = 3;
  s.AuthRejects = 1;
  lines = FormatAuthResults(s);
  ASSERT_EQ(lines.size(), 4u) << "no Challenge line without challenges";
  EXPECT_EQ(PlainText(lines[2]), "Accept   3 75%");
  EXPECT_EQ(PlainText(lines[3]), "Reject   1 25%");
  // AuthRejects is still 1 from above, so each result is 1 of 3, or 33.3%. That truncates to 33%
  // on every line, even though the three then add up to 99%.
  s.AuthAccepts = 1;
  s.AuthChallenges = 1;
  lines = FormatAuthResults(s);
  ASSERT_EQ(lines.size(), 5u);
  // The label fills an eight-column field before the space that precedes the count. The
  // nine-letter Challenge therefore pushes its count one column to the right of Accept's and
  // Reject's.
  EXPECT_EQ(PlainLines(lines).back(), "Challenge 1 33%");
  EXPECT_EQ(PlainText(lines[2]), "Accept   1 33%");
  EXPECT_EQ(PlainText(lines[3]), "Reject   1 33%");
  // Each result and its count in the result's colour, the share in white.
  const struct {
    size_t line;
    const char* result;
    ui::Color colour;
  } colours[] = {{2, "Accept   1", ui::colors::kGreen},
                 {3, "Reject   1", ui::colors::kRed},
                 {4, "Challenge 1", ui::colors::kYellow}};
  for (const auto& c : colours) {
    EXPECT_EQ(ColourOf(lines[c.line], c.result), c.colour) << lines[c.line];
    EXPECT_EQ(ColourOf(lines[c.line], "33%"), ui::colors::kWhite) << lines[c.line];
  }
  // The count has no field width of its own: 1,234,567 simply pushes the 100% further right.
  s.AuthAccepts = 1234567;
  s.AuthRejects = 0;
  s.AuthChallenges = 0;
  EXPECT_EQ(PlainText(FormatAuthResults(s)[2]), "Accept   1,234,567 100%");
}

// With an empty snapshot the packet-type section has only its heading and rule, while Top NAS adds
// a gray placeholder line.
TEST(StatsFormat, PacketTypesAndTopNAS) {
  stats::Snapshot s;
  auto types = FormatPacketTypes(s);
  EXPECT_EQ(PlainLines(types), (std::vector<std::string>{"Packet Types", "─────────────────────"}));
  EXPECT_EQ(StyleOf(types[0], "Packet Types"), kHeading);
  EXPECT_EQ(ColourOf(types[1], "─────────────────────"), ui::colors::kGray);
  auto nas = FormatTopNAS(s);
  EXPECT_EQ(PlainLines(nas),
            (std::vector<std::string>{"Top NAS (by volume)", "──────────────────────────", "No NAS data yet"}));
  EXPECT_EQ(StyleOf(nas[0], "Top NAS (by volume)"), kHeading);
  EXPECT_EQ(ColourOf(nas[1], "──────────────────────────"), ui::colors::kGray);
  EXPECT_EQ(ColourOf(nas[2], "No NAS data yet"), ui::colors::kGray);

  s.PacketTypes = {{1, "Access-Request", 1500}, {43, "CoA-Request", 2}, {99, "Unknown-99", 1}};
  types = FormatPacketTypes(s);
  ASSERT_EQ(types.size(), 5u);
  // The name padded to twenty columns, in its type's colour; the count in white.
  const struct {
    const char* name;
    const char* plain;
    ui::Color colour;
  } rows[] = {{"Access-Request", "Access-Request       1,500", ui::colors::kAqua},
              {"CoA-Request", "CoA-Request          2", kOrange},
              {"Unknown-99", "Unknown-99           1", ui::colors::kWhite}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const std::string& line = types[i + 2];
    EXPECT_EQ(PlainText(line), rows[i].plain);
    EXPECT_EQ(ColourOf(line, rows[i].name), rows[i].colour) << line;
    // rows[i].plain + 21 skips the twenty-column name field and the space after it, landing on the
    // count. The names are ASCII, so bytes and columns agree.
    EXPECT_EQ(ColourOf(line, rows[i].plain + 21), ui::colors::kWhite) << line;
  }
  for (int i = 0; i < 12; ++i) s.TopNAS.push_back({"10.0.0." + std::to_string(i), uint64_t(100 - i)});
  nas = FormatTopNAS(s);
  ASSERT_EQ(nas.size(), 12u) << "at most ten";
  EXPECT_EQ(PlainText(nas[2]), "10.0.0.0           100");
  EXPECT_EQ(PlainText(nas[11]), "10.0.0.9           91");
}

// An empty trend draws nothing, not even the title. Fifteen zero buckets draw the title and a gray
// placeholder instead of bars.
TEST(StatsFormat, TrendChartThresholds) {
  EXPECT_EQ(RenderTrendChart({}), "");
  const std::string title = " Traffic Trend (last 15 min, 1-min buckets)\n";
  const std::string quiet = RenderTrendChart(Trend(std::vector<uint64_t>(15, 0)));
  EXPECT_EQ(PlainText(quiet), title + " No data yet\n");
  EXPECT_EQ(StyleOf(quiet, "Traffic Trend (last 15 min, 1-min buckets)"), kHeading);
  EXPECT_EQ(ColourOf(quiet, "No data yet"), ui::colors::kGray);

  // One bucket of 3: thresholds 3, 2, 1, 1, 0; a bar in every row for it only.
  std::vector<uint64_t> counts(15, 0);
  counts[14] = 3;
  const std::string blanks(14, ' ');
  std::string want = title;
  // The five thresholds equal the largest count times 5, 4, 3, 2 and 1 fifths, truncated: 3·4/5 =
  // 2.4 gives 2, and 3·1/5 = 0.6 gives 0. Each row is a four-wide right-aligned threshold, the
  // axis line, then one column per bucket. The zero buckets stay blank even on the row whose
  // threshold is 0.
  for (const char* t : {"   3", "   2", "   1", "   1", "   0"}) want += std::string(" ") + t + "│" + blanks + "█\n";
  // The axis has one dash per bucket, fifteen here, lying under the bucket columns.
  want += "     └───────────────\n";
  const std::string one = RenderTrendChart(Trend(counts));
  EXPECT_EQ(PlainText(one), want);
  // Bars in aqua; the scale and the axis in gray, the line beside them white.
  EXPECT_EQ(ColourOf(one, "█"), ui::colors::kAqua) << one;
  EXPECT_EQ(ColourOf(one, "   3"), ui::colors::kGray) << one;
  EXPECT_EQ(ColourOf(one, "│"), ui::colors::kWhite) << one;
  EXPECT_EQ(ColourOf(one, "    └───────────────"), ui::colors::kGray) << one;

  // A bucket reaching a level's threshold fills it; below, a blank.
  const std::string chart = RenderTrendChart(Trend({10, 5, 4, 0, 2}));
  const std::string plain = PlainText(chart);
  EXPECT_NE(plain.find("   10│█    \n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("    8│█    \n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("    6│█    \n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("    4│███  \n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("    2│███ █\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("     └─────\n"), std::string::npos) << plain;
  EXPECT_EQ(ColourOf(chart, "    2│███", "███"), ui::colors::kAqua) << chart;
}

// The three middle sections sit side by side. The packet-type column is padded to thirty
// characters and the auth column to twenty-five, each followed by " │ ". A column with fewer lines
// gets blank cells of its width. Blank lines separate the columns from the Active Sessions line.
TEST(StatsDashboard, NoPacketsYet) {
  const std::string want =
      " Capture Duration: 00:00:00    Total Packets: 0    Rate: 0.0/s\n\n"
      " Packet Types                   │ Auth Results              │ Top NAS (by volume)\n"
      " ─────────────────────          │ ──────────────────        │ ──────────────────────────\n" +
      std::string(31, ' ') +
      " │ No auth packets yet       │ No NAS data yet\n"
      "\n"
      "\n Active Sessions: 0\n";
  const std::string text = StatsDashboardText(stats::Snapshot{});
  EXPECT_EQ(PlainText(text), want);
  // Headings yellow and bold, their values plain; rules and placeholders gray.
  for (const char* heading : {"Capture Duration:", "Total Packets:", "Rate:", "Packet Types", "Auth Results",
                              "Top NAS (by volume)", "Active Sessions:"}) {
    EXPECT_EQ(StyleOf(text, heading), kHeading) << heading;
  }
  EXPECT_EQ(StyleOf(text, "00:00:00"), ui::Style{}.WithFg(ui::colors::kWhite));
  for (const char* gray : {"─────────────────────", "No auth packets yet", "No NAS data yet"}) {
    EXPECT_EQ(ColourOf(text, gray), ui::colors::kGray) << gray;
  }
  // The context narrows the search to the separator after the packet-type rule, so that separator
  // is the one checked.
  EXPECT_EQ(ColourOf(text, "─          │ ─", " │ "), ui::colors::kWhite) << "the column separators";
}

// Several derived values show here: 12.25/s prints as 12.2, and 3725.6 s rounds to 01:02:06. The
// shares 5/7 = 71.4% and 2/7 = 28.6% truncate to 71% and 28%.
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
  const std::string plain = PlainText(text);

  EXPECT_EQ(plain.substr(0, plain.find('\n')),
            " Capture Duration: 01:02:06    Total Packets: 1,234,567    Rate: 12.2/s");
  // The packet-type column is longer than the others: their cells are empty,
  // padded to their widths.
  // The columns line up on what they show, not on their tags.
  const std::string empty_cells = "         │ " + std::string(25, ' ') + " │ \n";
  // Access-Reject and both Accounting types are packet-type rows past the four auth lines and the
  // three NAS lines, so the other two cells are blank. The 22-character type cell is padded to
  // thirty before the separators.
  EXPECT_NE(plain.find("\n Accounting-Request   1" + empty_cells), std::string::npos) << plain;
  EXPECT_NE(plain.find("\n Accounting-Response  1" + empty_cells), std::string::npos) << plain;
  // The first type row shares its line with the first result and the first NAS. One row down, the
  // NAS column has run out, so its cell is empty after the separator.
  EXPECT_NE(plain.find("\n Access-Request       7         │ Accept   5 71%            │ 10.0.0.1           9\n"),
            std::string::npos)
      << plain;
  EXPECT_NE(plain.find("\n Access-Accept        5         │ Reject   2 28%            │ \n"), std::string::npos)
      << plain;
  // Reasons: 41 bytes become 39 and an ellipsis; 40 stay whole.
  const std::string reasons = " Top Reject Reasons\n ──────────────────────────────\n " + std::string(39, 'r') +
                              "… 1,234\n " + std::string(40, 'q') + " 2\n short" + std::string(35, ' ') + " 1\n\n";
  EXPECT_NE(plain.find(reasons), std::string::npos) << plain;
  EXPECT_NE(plain.find("Traffic Trend"), std::string::npos);
  EXPECT_TRUE(plain.ends_with("\n\n Active Sessions: 4,321\n")) << plain;
  // Types and results in their colours, reasons in red, their counts in white.
  const struct {
    std::string part;
    ui::Color colour;
  } colours[] = {
      {"Accounting-Request", ui::colors::kBlue},
      {"Access-Request", ui::colors::kAqua},
      {"Access-Accept", ui::colors::kGreen},
      {"Accept   5", ui::colors::kGreen},
      {"Reject   2", ui::colors::kRed},
      {std::string(39, 'r') + "…", ui::colors::kRed},
      {"short", ui::colors::kRed},
      {"──────────────────────────────", ui::colors::kGray},
  };
  for (const auto& c : colours) EXPECT_EQ(ColourOf(text, c.part), c.colour) << c.part;
  // The context picks the count after the truncated reason, which is white while the reason is
  // red.
  EXPECT_EQ(ColourOf(text, "… 1,234", "1,234"), ui::colors::kWhite) << text;
  EXPECT_EQ(StyleOf(text, "Top Reject Reasons"), kHeading);
  EXPECT_EQ(StyleOf(text, "Active Sessions:"), kHeading);
}

// Wide characters take two columns each: the counts after them stay in line
// with the others on screen, as do the column separators.
TEST(StatsDashboard, ColumnsLineUpOnScreenWithWideCharacters) {
  stats::Snapshot s;
  s.PacketTypes = {{1, "Access-Request", 7}, {2, "Access-Accept", 5}};
  s.AuthAccepts = 5;
  s.AuthRejects = 2;
  // nas-東京 is ten bytes but eight columns, and the Japanese reason is nine characters filling
  // eighteen columns. Only padding measured in screen columns keeps the counts in line.
  s.TopNAS = {{"10.0.0.1", 9}, {"nas-東京", 3}};
  s.TopRejectReasons = {{"short", 1}, {"認証に失敗しました", 2}};
  auto view = StatsView::NewStatsView();
  view->Update(s);
  const ui::Canvas c = render(*view->Primitive(), 120, 30);
  const auto a = find(c, "short");
  const auto b = find(c, "認証に失敗しました");
  ASSERT_TRUE(a && b) << c.Text();
  EXPECT_EQ(ui::test::column_of(c, a->y, " 1"), ui::test::column_of(c, b->y, " 2")) << c.Text();
  const auto nas1 = find(c, "10.0.0.1");
  const auto nas2 = find(c, "nas-東京");
  ASSERT_TRUE(nas1 && nas2) << c.Text();
  EXPECT_EQ(ui::test::column_of(c, nas1->y, " 9"), ui::test::column_of(c, nas2->y, " 3")) << c.Text();
  // Every row of the three columns has its separators at the same places.
  const auto heading = find(c, "Packet Types");
  ASSERT_TRUE(heading);
  // Every row from the heading down to the second NAS row, covering the type, result and both NAS
  // lines.
  for (int y = heading->y; y <= nas2->y; ++y) {
    EXPECT_EQ(ui::test::column_of(c, y, " │ "), ui::test::column_of(c, heading->y, " │ ")) << ui::test::row(c, y);
  }
}

// The reason carries an escape byte and the NAS a newline. Neither reaches the canvas raw: both
// are drawn as backslash sequences. The reason keeps its section's red, and the bracketed colour
// name is not applied to the NAS.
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
  // The top-left border cell is aqua, and a total of 999 stays below the first comma.
  ui::Canvas c = render(*view->Primitive(), 100, 30);
  EXPECT_NE(find(c, " Stats Dashboard (F4) "), std::nullopt);
  EXPECT_EQ(c.At(0, 0).style.fg, ui::colors::kAqua);
  EXPECT_NE(find(c, "Total Packets: 999 "), std::nullopt);
  // The first trend bucket, count 1, reaches every threshold, so a bar directly follows the axis
  // line.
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

// From 1 ms up, latencies keep three significant digits and switch to seconds from 1000 ms on.
// Below 1 ms, two decimals of a millisecond remain, so 412 µs shows as 0.41 ms. A missing latency
// prints as a dash.
TEST(TransactionStatsFormat, ShortLatenciesKeepThreeDigits) {
  const struct {
    util::Duration d;
    const char* want;
  } cases[] = {
      {std::chrono::microseconds(412), "0.41 ms"},
      {std::chrono::microseconds(4123), "4.12 ms"},
      {std::chrono::microseconds(41234), "41.2 ms"},
      {milliseconds(412), "412 ms"},
      {milliseconds(4123), "4.12 s"},
      {milliseconds(41234), "41.2 s"},
      {seconds(412), "412 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortLatency(c.d), c.want) << c.d.count();
  EXPECT_EQ(ShortLatency(std::nullopt), "-");
}

// A zero lower edge gives an open "< upper" label, and Duration::max gives an open "≥ lower" one.
// A range whose upper edge reaches a second is written in seconds at both ends, as 0.5-1 s shows.
TEST(TransactionStatsFormat, BucketLabelsNameTheirEdges) {
  const struct {
    util::Duration from;
    util::Duration below;
    const char* want;
  } cases[] = {
      {util::Duration::zero(), milliseconds(1), "< 1 ms"},
      {milliseconds(2), milliseconds(5), "2-5 ms"},
      {milliseconds(200), milliseconds(500), "200-500 ms"},
      {milliseconds(500), seconds(1), "0.5-1 s"},
      {seconds(10), seconds(30), "10-30 s"},
      {seconds(30), util::Duration::max(), "≥ 30 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(BucketLabel(c.from, c.below), c.want) << c.want;
}

// Each entry holds, in order, the name, the answered, unanswered and retransmission counts, then
// the p50, p95, p99 and maximum latencies, as the expected table below confirms. The first NAS
// name carries markup and an escape byte to check that they are shown as text.
stats::TransactionStats SampleTransactions() {
  stats::TransactionStats t;
  t.All = {"all", 358, 2, 25, milliseconds(6), milliseconds(40), milliseconds(2500), milliseconds(2500)};
  t.ByNAS = {{"[red]x\x1b", 8, 2, 20, std::chrono::microseconds(400), std::chrono::microseconds(400),
              std::chrono::microseconds(400), std::chrono::microseconds(400)},
             {"10.0.0.2", 50, 0, 5, milliseconds(40), milliseconds(2500), milliseconds(2500), milliseconds(2500)}};
  t.NASCount = 57;
  t.ByServer = {{"10.0.9.1:1812", 300, 0, 0, milliseconds(6), milliseconds(9), milliseconds(9), milliseconds(9)}};
  t.ServerCount = 1;
  // Fourteen upper edges in milliseconds. Each bucket runs from the previous edge, or from zero,
  // up to its own. The fifteenth bucket has Duration::max as its edge and is labelled ≥ 30 s.
  const int64_t edges[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 30000};
  const uint64_t counts[] = {8, 0, 86, 214, 0, 45, 0, 0, 0, 0, 0, 5, 0, 0, 0};
  for (size_t i = 0; i < 15; ++i) {
    t.Histogram.push_back({i < 14 ? util::Duration(milliseconds(edges[i])) : util::Duration::max(), counts[i]});
  }
  return t;
}

TEST(TransactionStatsFormat, TheSectionInFull) {
  EXPECT_EQ(RenderTransactions(stats::TransactionStats{}), "") << "nothing before a transaction has ended";
  const std::string text = RenderTransactions(SampleTransactions());
  // The unanswered share is taken of all 360 answered and unanswered: 2/360 = 0.56%, shown rounded
  // as 0.6%. The NAS heading reports 2 of the 57 counted, in the order given. Bars scale to the
  // largest count, 214, which draws forty blocks: 86 gives 16 and 45 gives 8, while 5 still gets
  // one block. Empty buckets draw neither bar nor count.
  const std::string want =
      " Transactions   Answered: 358   Unanswered: 2 (0.6%)   Retransmissions: 25\n"
      " Latency        p50 6.00 ms   p95 40.0 ms   p99 2.50 s   max 2.50 s\n"
      "\n"
      " Latency by NAS (worst first, 2 of 57)\n"
      " NAS                   ANSWERED UNANSWERED     RTX      P50      P95      P99      MAX\n"
      " [red]x\\x1b                   8          2      20  0.40 ms  0.40 ms  0.40 ms  0.40 ms\n"
      " 10.0.0.2                    50          0       5  40.0 ms   2.50 s   2.50 s   2.50 s\n"
      "\n"
      " Latency by server (worst first)\n"
      " SERVER                ANSWERED UNANSWERED     RTX      P50      P95      P99      MAX\n"
      " 10.0.9.1:1812              300          0       0  6.00 ms  9.00 ms  9.00 ms  9.00 ms\n"
      "\n"
      " Latency histogram (answers, from the first transmission)\n"
      "     < 1 ms │█ 8\n"
      "     1-2 ms │\n"
      "     2-5 ms │████████████████ 86\n"
      "    5-10 ms │████████████████████████████████████████ 214\n"
      "   10-20 ms │\n"
      "   20-50 ms │████████ 45\n"
      "  50-100 ms │\n"
      " 100-200 ms │\n"
      " 200-500 ms │\n"
      "    0.5-1 s │\n"
      "      1-2 s │\n"
      "      2-5 s │█ 5\n"
      "     5-10 s │\n"
      "    10-30 s │\n"
      "     ≥ 30 s │\n";
  EXPECT_EQ(PlainText(text), want);
  for (const char* heading : {"Transactions", "Latency", "Latency by NAS", "Latency by server", "Latency histogram"}) {
    EXPECT_EQ(StyleOf(text, heading), kHeading) << heading;
  }
  // Losses in red, wherever there are any; bars aqua; labels and column heads gray.
  EXPECT_EQ(ColourOf(text, "Unanswered: 2 (0.6%)", "2 (0.6%)"), ui::colors::kRed) << text;
  // The context picks the first NAS row, whose unanswered 2 is red; a zero count stays white.
  EXPECT_EQ(ColourOf(text, "8          2", "2"), ui::colors::kRed) << text;
  EXPECT_EQ(ColourOf(text, "50          0", "0"), ui::colors::kWhite) << text;
  EXPECT_EQ(ColourOf(text, "│████████ 45", "████████"), ui::colors::kAqua) << text;
  EXPECT_EQ(ColourOf(text, "20-50 ms"), ui::colors::kGray) << text;
  EXPECT_EQ(ColourOf(text, "NAS                   ANSWERED"), ui::colors::kGray) << text;
  // The NAS from the packet is text, never markup.
  EXPECT_EQ(ColourOf(text, "[red]x\\x1b"), ui::colors::kWhite) << text;
}

// The transaction section follows the Active Sessions line after one blank line.
TEST(StatsDashboard, TransactionsFollowTheSessions) {
  stats::Snapshot s;
  s.Transactions = SampleTransactions();
  const std::string plain = PlainText(StatsDashboardText(s));
  EXPECT_NE(plain.find(" Active Sessions: 0\n\n Transactions   Answered: 358"), std::string::npos) << plain;
}

}  // namespace
}  // namespace vexlon::tui
