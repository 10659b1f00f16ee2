// What the main page and the statistics page say of transactions, with the
// whole interface on a memory screen: the LATENCY column as requests wait, are
// retransmitted, answered or time out; the detail pane's Transaction block; the
// key that moves to the related packet; and the latency statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/radius_message.hpp"
#include "tui/app_harness.hpp"
#include "ui/ui_test_util.hpp"

namespace vexlon::tui {
namespace {

using testing::Message;
using ui::Key;
using ui::KeyCode;
using ui::test::PlainText;

constexpr int64_t kT0 = 1709647387;  // 2024-03-05 14:03:07 UTC

util::Timestamp Ms(int64_t ms) { return util::Timestamp::FromUnixLocal(kT0 + ms / 1000, (ms % 1000) * 1000000); }

// A NAS at 10.0.0.1:5000 asking a server at 10.0.0.2:1812.
radius::PacketRef Req(uint8_t id, uint8_t auth, int64_t ms, const char* user = "alice") {
  return Message(1, id)
      .Auth(auth)
      .User(user)
      .NAS("10.0.0.1")
      .From("10.0.0.1")
      .To("10.0.0.2")
      .Ports(5000, 1812)
      .At(Ms(ms))
      .Build();
}
radius::PacketRef Ans(uint8_t id, uint8_t code, int64_t ms, uint8_t auth = 0x55) {
  return Message(code, id).Auth(auth).From("10.0.0.2").To("10.0.0.1").Ports(1812, 5000).At(Ms(ms)).Build();
}

class TransactionView : public test::AppHarness {
 protected:
  void SetUp() override {
    UseTimeZone("UTC");
    UseScreenSize(120, 30);
  }

  struct Cell {
    std::string text;
    ui::Color colour;
  };
  // The LATENCY cell of every packet row, as the table draws it now.
  std::vector<Cell> LatencyCells() {
    std::vector<Cell> cells;
    OnUi([&] {
      auto table = app_->PacketTable();
      const ui::Canvas c = ui::test::render(*table, 120, 20);
      const auto& widths = table->ColumnWidths();
      int x = 0;
      for (size_t i = 0; i + 1 < widths.size(); ++i) x += widths[i] + 1;
      for (int y = 1; y < 20; ++y) {
        std::string row;
        ui::Color colour;
        for (int cx = x; cx < c.Width(); ++cx) {
          const ui::Cell& cell = c.At(cx, y);
          if (cell.width == 0) continue;
          util::AppendUTF8(row, cell.ch);
          if (cell.ch != U' ' && colour.IsDefault()) colour = cell.style.fg;
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        while (!row.empty() && row.front() == ' ') row.erase(0, 1);
        if (ui::test::row(c, y).empty()) break;
        cells.push_back({row, colour});
      }
    });
    return cells;
  }
  std::vector<std::string> LatencyTexts() {
    std::vector<std::string> texts;
    for (const Cell& c : LatencyCells()) texts.push_back(c.text);
    return texts;
  }
  // The detail pane's text (markup, or as shown) once the table is brought in
  // line with the rows, as the next frame would; and the highlighted row.
  std::string DetailMarkup() {
    std::string text;
    OnUi([&] {
      app_->PacketTable()->Prepare();
      text = app_->DetailView()->Text();
    });
    return text;
  }
  std::string Detail() { return PlainText(DetailMarkup()); }
  int HighlightedRow() {
    int row = -1;
    OnUi([&] { row = app_->PacketTable()->SelectedRow(); });
    return row;
  }
  std::string MessageLine() {
    std::string text;
    OnUi([&] { text = PlainText(app_->MessageBar()->Text()); });
    return text;
  }
};

// The column follows each request from its first transmission to its end: the
// first row (the highlighted one) is read as text, the others with colours.
TEST_F(TransactionView, TheLatencyColumnFollowsEachTransaction) {
  Start();
  Feed({Req(1, 0xa1, 0)});
  EXPECT_EQ(LatencyTexts(), (std::vector<std::string>{"…"}));
  Feed({Req(1, 0xa1, 1000), Req(1, 0xa1, 2000), Req(1, 0xa1, 2001)});
  EXPECT_EQ(LatencyTexts(), (std::vector<std::string>{"…", "rtx 1", "rtx 2", "dup"}));
  Feed({Ans(1, 2, 2040), Ans(1, 2, 2050, 0x66), Ans(9, 2, 2060), Req(2, 0xb2, 3000, "bob")});
  const std::vector<Cell> cells = LatencyCells();
  const std::vector<std::pair<std::string, ui::Color>> want = {
      {"2040.000 ms", ui::colors::kBlack},  // highlighted: black on aqua
      {"rtx 1", ui::colors::kYellow},
      {"rtx 2", ui::colors::kYellow},
      {"dup", ui::colors::kGray},
      {"2040.000 ms", ui::colors::kWhite},
      {"dup resp", ui::colors::kGray},
      {"unmatched", ui::colors::kYellow},
      {"…", ui::colors::kGray},
  };
  ASSERT_EQ(cells.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(cells[i].text, want[i].first) << "row " << i + 1;
    EXPECT_EQ(cells[i].colour, want[i].second) << "row " << i + 1 << ": " << cells[i].text;
  }
  // A later packet past bob's deadline (10 s after his request) ends it.
  Feed({Req(3, 0xc3, 13001, "carol")});
  const std::vector<Cell> after = LatencyCells();
  ASSERT_EQ(after.size(), 9u);
  EXPECT_EQ(after[7].text, "no answer");
  EXPECT_EQ(after[7].colour, ui::colors::kRed);
  EXPECT_EQ(after[8].text, "…");
}

// The end of the input (a capture file read to its end) ends every open
// request: the screen shows it at the next refresh.
TEST_F(TransactionView, TheEndOfTheInputLeavesOpenRequestsUnanswered) {
  Start();
  Feed({Req(1, 0xa1, 0), Req(2, 0xb2, 5), Ans(2, 3, 25)});
  EXPECT_EQ(LatencyTexts(), (std::vector<std::string>{"…", "20.000 ms", "20.000 ms"}));
  EndInput();
  ASSERT_TRUE(screen_->WaitFor([](const ui::Canvas& c) { return ui::test::find(c, "no answer").has_value(); },
                               std::chrono::seconds(5)));
  EXPECT_EQ(LatencyTexts(), (std::vector<std::string>{"no answer", "20.000 ms", "20.000 ms"}));
}

TEST_F(TransactionView, TheDetailPaneShowsTheTransactionAndRMovesToTheRelatedPacket) {
  Start();
  Feed({Req(1, 0xa1, 0), Req(1, 0xa1, 1000)});
  const std::string waiting = Detail();
  EXPECT_NE(waiting.find("\n\nTransaction\n  Answer        none yet\n  Transmissions 2 so far\n\n  User-Name"),
            std::string::npos)
      << waiting;
  // The answer arrives: the pane says so at the next refresh, without a key.
  Feed({Ans(1, 2, 1012)});
  OnUi([&] { app_->RefreshNow(); });
  const std::string answered = Detail();
  EXPECT_NE(answered.find("10.0.0.1:5000 → 10.0.0.2:1812\n\nTransaction\n"
                          "  Answer        Access-Accept #3 at 14:03:08.012\n"
                          "  Latency       1012.000 ms from the first transmission, 12.000 ms from the last\n"
                          "  Transmissions 2\n\n"),
            std::string::npos)
      << answered;

  Press(Key::Character('r'));
  EXPECT_EQ(HighlightedRow(), 3) << "the answer";
  EXPECT_NE(Detail().find("Transaction\n  Request       Access-Request #1 at 14:03:07.000\n"
                          "  Latency       1012.000 ms from the first transmission, 12.000 ms from the last\n"
                          "  Transmissions 2\n"),
            std::string::npos)
      << Detail();
  Press(Key::Character('r'));
  EXPECT_EQ(HighlightedRow(), 1) << "and back to the request";

  Press(KeyCode::Down);
  const std::string retransmission = DetailMarkup();
  EXPECT_NE(PlainText(retransmission)
                .find("Transaction\n  Flags         retransmission of #1\n"
                      "  Answer        Access-Accept #3 at 14:03:08.012\n"),
            std::string::npos)
      << PlainText(retransmission);
  EXPECT_NE(PlainText(retransmission).find("  Transmissions 2 (this is number 2)\n"), std::string::npos);
  EXPECT_EQ(ui::test::ColourOf(retransmission, "retransmission of #1"), ui::colors::kYellow) << retransmission;
}

// The related packet may be filtered out: the pane still names it from the
// store, and "r" says it is not listed. An answer to nothing has nowhere to go.
TEST_F(TransactionView, RSaysWhyItCannotMove) {
  Start("packet.type == Access-Accept");
  Feed({Req(1, 0xa1, 0), Ans(1, 2, 30), Ans(7, 2, 40)});
  ASSERT_EQ(Listed(), 2u);
  EXPECT_NE(Detail().find("  Request       Access-Request #1 at 14:03:07.000\n"), std::string::npos) << Detail();
  Press(Key::Character('r'));
  EXPECT_EQ(HighlightedRow(), 1) << "the selection stays";
  EXPECT_EQ(MessageLine(), " #1 is not listed");

  Press(KeyCode::Down);
  const std::string unmatched = DetailMarkup();
  EXPECT_NE(PlainText(unmatched).find("Transaction\n  Flags         unmatched (no request seen)\n\n"),
            std::string::npos)
      << PlainText(unmatched);
  Press(Key::Character('r'));
  EXPECT_EQ(HighlightedRow(), 2);
  EXPECT_EQ(MessageLine(), " No request seen for this answer");
}

TEST_F(TransactionView, TheStatisticsPageCountsEndedTransactions) {
  UseScreenSize(120, 60);
  Start();
  auto other_nas = [](uint8_t id, int64_t ms) {
    return Message(1, id).Auth(id).NAS("10.0.0.9").From("10.0.0.9").To("10.0.0.2").Ports(6000, 1812).At(Ms(ms)).Build();
  };
  const auto other_answer = Message(2, 6).From("10.0.0.2").To("10.0.0.9").Ports(1812, 6000).At(Ms(302)).Build();
  Feed({Req(1, 0xa1, 0), Ans(1, 2, 12), Req(2, 0xb2, 100), Req(2, 0xb2, 1100), Ans(2, 3, 1130), other_nas(5, 200),
        other_nas(6, 300), other_answer});
  Press(KeyCode::F4);
  EndInput();  // the request to 10.0.0.9 id 5 is never answered
  const auto shown = [](std::string_view text) {
    return [text](const ui::Canvas& c) { return ui::test::find(c, text).has_value(); };
  };
  ASSERT_TRUE(
      screen_->WaitFor(shown("Answered: 3   Unanswered: 1 (25.0%)   Retransmissions: 1"), std::chrono::seconds(5)))
      << screen_->Frame().Text();
  const ui::Canvas c = screen_->Frame();
  // 10.0.0.9 lost one request in two: worst. 10.0.0.1: 12 ms and 1030 ms.
  const auto nas = ui::test::find(c, "Latency by NAS");
  ASSERT_TRUE(nas) << c.Text();
  EXPECT_NE(ui::test::row(c, nas->y + 2).find("10.0.0.9                     1          1       0  2.00 ms  2.00 ms"),
            std::string::npos)
      << c.Text();
  EXPECT_NE(ui::test::row(c, nas->y + 3).find("10.0.0.1                     2          0       1  12.0 ms   1.03 s"),
            std::string::npos)
      << c.Text();
  EXPECT_TRUE(ui::test::find(c, "10-20 ms │").has_value()) << c.Text();
}

TEST_F(TransactionView, TheFilterCompletesTheTransactionFields) {
  Start();
  const std::vector<std::string> candidates = app_->Completer().Complete("packet.", 7);
  for (const char* field :
       {"packet.latency", "packet.retransmission", "packet.duplicate", "packet.unanswered", "packet.unmatched"}) {
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), field), candidates.end()) << field;
  }
  Press(KeyCode::F2);
  Type("packet.unans");
  Press(KeyCode::Tab);
  EXPECT_EQ(app_->FilterInput()->Text(), "packet.unanswered");
}

}  // namespace
}  // namespace vexlon::tui
