// The sessions page drawn into a memory canvas: the table newest first, the
// selection counted from the newest, the timeline pane, and what Enter does.
#include "tui/session_view.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "session/filter_expr.hpp"
#include "support/radius_message.hpp"
#include "tui/session_rows.hpp"
#include "ui/ui_test_util.hpp"

namespace vexlon::tui {
namespace {

namespace code = radius::code;
using session::Session;
using session::SessionList;
using session::SessionPtr;
using testing::Message;
using ui::test::ColourOf;
using ui::test::find;
using ui::test::PlainText;
using ui::test::render;
using ui::test::row;
using ui::test::StyleOf;

const ui::Color kOrange = *ui::ColorFromName("orange");

constexpr int kWidth = 130;
constexpr int kHeight = 40;
// 2024-03-05 14:03:07 UTC.
constexpr int64_t kT0 = 1709647387;

util::Timestamp At(int64_t seconds, int64_t millis = 0) {
  return util::Timestamp::UTC((kT0 + seconds) * 1000000000 + millis * 1000000);
}

Session Make(std::string user, std::string id, session::State state) {
  Session s;
  s.UserName = std::move(user);
  s.AcctSessionID = std::move(id);
  s.State = state;
  s.NASIPAddress = util::IPAddr::Parse("10.0.0.1");
  s.StartTime = At(0);
  return s;
}

std::shared_ptr<const SessionList> ListOf(std::vector<Session> sessions) {
  auto list = std::make_shared<SessionList>();
  for (auto& s : sessions) list->push_back(std::make_shared<const Session>(std::move(s)));
  return list;
}

class SessionViewTest : public ::testing::Test {
 protected:
  ui::Canvas Draw() { return render(*view_->Primitive(), kWidth, kHeight); }
  // The canvas row of table row r (border, then the header at table row 0).
  static int TableLine(int r) { return 1 + r; }
  // The text of table row r, drawn, without the borders.
  std::string Line(const ui::Canvas& c, int r) {
    std::string text = row(c, TableLine(r));
    // Strip the "│" borders (three bytes each) and the blanks before the right one.
    text = text.substr(3, text.size() - 6);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  std::string Cell(int r, int column) {
    ui::TableCell cell;
    if (!view_->Table()->DataSource()->GetCell(r, column, cell)) return "<none>";
    return cell.text;
  }
  // The timeline pane's markup.
  std::string Pane() { return view_->Detail()->Text(); }
  // Moves the selection onto table row r, by way of the header so that it
  // moves even when the highlight already rests on r.
  void SelectRow(int r) {
    view_->Table()->Select(0);
    view_->Table()->Select(r);
  }

  std::vector<std::string> filters_;
  std::shared_ptr<SessionView> view_ =
      SessionView::NewSessionView([this](const std::string& expr) { filters_.push_back(expr); });
};

TEST_F(SessionViewTest, EmptyListLeavesOnlyTheHeaderRow) {
  view_->Update(ListOf({}), At(0));
  ui::Canvas c = Draw();
  EXPECT_EQ(view_->Table()->DataSource()->RowCount(), 1);
  const std::string header = Line(c, 0);
  for (const char* h : {"STATE", "USER", "SESSION-ID", "NAS", "FRAMED-IP", "DURATION", "IN/OUT", "PKTS"}) {
    EXPECT_NE(header.find(h), std::string::npos) << h;
  }
  EXPECT_EQ(Line(c, 1), "");
  EXPECT_NE(row(c, 0).find(" Sessions (F3) "), std::string::npos);
  EXPECT_NE(find(c, " Session Timeline "), std::nullopt);
  // Header cells: yellow, bold.
  auto at = find(c, "STATE");
  ASSERT_TRUE(at);
  EXPECT_EQ(c.At(at->x, at->y).style.fg, ui::colors::kYellow);
  EXPECT_EQ(c.At(at->x, at->y).style.attrs, ui::AttrBold);
  // The table's border is aqua, the pane's gray.
  EXPECT_EQ(c.At(0, 0).style.fg, ui::colors::kAqua);
  EXPECT_EQ(c.At(0, kHeight - 1).style.fg, ui::colors::kGray);
}

TEST_F(SessionViewTest, NewestFirstWithEveryColumn) {
  Session older = Make("alice", "S-1", session::StateEnded);
  older.FramedIP = util::IPAddr::Parse("100.64.0.7");
  older.SessionTime = 3599;
  older.InputOctets = 1536;
  older.OutputOctets = 1023;
  Session newer = Make("bob", "S-2", session::StateActive);
  newer.NASIPAddress.reset();
  newer.InputGigawords = 2;  // and no octets: 2 × 2^32 bytes, 8 GiB
  newer.Packets = {Message(code::kAccessRequest, 1).User("bob").Build(),
                   Message(code::kAccessAccept, 1).User("bob").Build()};
  view_->Update(ListOf({older, newer}), At(90));
  ui::Canvas c = Draw();

  const std::vector<std::string> want_newest = {"ACTIVE", "bob", "S-2", "", "", "1m30s", "8.0G/0B", "2"};
  const std::vector<std::string> want_oldest = {"ENDED",      "alice",  "S-1",        "10.0.0.1",
                                                "100.64.0.7", "59m59s", "1.5K/1023B", "0"};
  for (int col = 1; col < SessionRows::kColumns; ++col) {
    EXPECT_EQ(Cell(1, col), want_newest[static_cast<size_t>(col)]) << col;
    EXPECT_EQ(Cell(2, col), want_oldest[static_cast<size_t>(col)]) << col;
  }
  EXPECT_EQ(Cell(3, 0), "<none>");
  // The drawn rows, in the state's colour for the label and default for the rest.
  EXPECT_NE(Line(c, 1).find("ACTIVE"), std::string::npos);
  EXPECT_NE(Line(c, 1).find("8.0G/0B"), std::string::npos);
  EXPECT_NE(Line(c, 2).find("ENDED"), std::string::npos);
  EXPECT_NE(Line(c, 2).find("100.64.0.7"), std::string::npos);
  auto ended = find(c, "ENDED");
  ASSERT_TRUE(ended);
  EXPECT_EQ(c.At(ended->x, ended->y).style.fg, ui::colors::kGray);
  auto alice = find(c, "alice");
  ASSERT_TRUE(alice);
  EXPECT_TRUE(c.At(alice->x, alice->y).style.fg.IsDefault());
  // Row 1 rests highlighted: black on aqua.
  auto active = find(c, "ACTIVE");
  ASSERT_TRUE(active);
  EXPECT_EQ(active->y, TableLine(1));
  EXPECT_EQ(c.At(active->x, active->y).style.bg, ui::colors::kAqua);
  EXPECT_EQ(c.At(active->x, active->y).style.fg, ui::colors::kBlack);
}

TEST_F(SessionViewTest, LongUserNamesAndSessionIdsAreCut) {
  std::string umlauts;
  for (int i = 0; i < 13; ++i) umlauts += "ö";
  view_->Update(ListOf({Make("x" + umlauts, "S", session::StateActive),
                        Make(std::string(25, 'b'), std::string(16, '2'), session::StateActive),
                        Make(std::string(30, 'a'), std::string(17, '1'), session::StateActive)}),
                At(0));
  EXPECT_EQ(Cell(1, 1), std::string(24, 'a') + "…");
  EXPECT_EQ(Cell(1, 2), std::string(15, '1') + "…");
  EXPECT_EQ(Cell(2, 1), std::string(25, 'b'));
  EXPECT_EQ(Cell(2, 2), std::string(16, '2'));
  // 24 bytes would end inside the twelfth ö: eleven stay, then the ellipsis.
  EXPECT_EQ(Cell(3, 1), "x" + umlauts.substr(0, 22) + "…");
}

TEST_F(SessionViewTest, SelectionIsCountedFromTheNewest) {
  view_->Update(ListOf({Make("u0", "S0", session::StateActive), Make("u1", "S1", session::StateActive),
                        Make("u2", "S2", session::StateActive)}),
                At(5));
  Draw();
  EXPECT_EQ(view_->SelectedIdx(), 2) << "the highlighted newest session";
  EXPECT_EQ(view_->Detail()->Title(), " Session: u2 — S2 ");

  view_->Table()->HandleKey(ui::KeyCode::Down);  // row 2: the middle session
  EXPECT_EQ(view_->SelectedIdx(), 1);
  EXPECT_EQ(view_->Detail()->Title(), " Session: u1 — S1 ");

  view_->Table()->HandleKey(ui::KeyCode::End);  // row 3: the oldest
  EXPECT_EQ(view_->SelectedIdx(), 0);
  EXPECT_EQ(view_->Detail()->Title(), " Session: u0 — S0 ");

  // The header row and rows beyond the list change nothing.
  const std::string pane = Pane();
  view_->Table()->Select(0);
  view_->Table()->Select(4);
  view_->Table()->Select(100);
  EXPECT_EQ(view_->SelectedIdx(), 0);
  EXPECT_EQ(Pane(), pane);
  EXPECT_EQ(view_->Detail()->Title(), " Session: u0 — S0 ");
}

// The pane starts with the session the highlight rests on: with a single
// session there is no other row to move to and back from.
TEST_F(SessionViewTest, FirstSessionsFillThePaneWithTheHighlightedOne) {
  view_->Update(ListOf({}), At(0));
  EXPECT_EQ(view_->SelectedIdx(), -1);
  EXPECT_EQ(view_->Detail()->Title(), " Session Timeline ");
  view_->Update(ListOf({Make("solo", "S1", session::StateActive)}), At(1));
  ui::Canvas c = Draw();
  EXPECT_EQ(view_->SelectedIdx(), 0);
  EXPECT_EQ(view_->Detail()->Title(), " Session: solo — S1 ");
  EXPECT_NE(find(c, "User: solo"), std::nullopt);
  view_->Table()->HandleKey(ui::KeyCode::Down);
  view_->Table()->HandleKey(ui::KeyCode::Up);
  EXPECT_EQ(view_->Table()->SelectedRow(), 1) << "nowhere to move";
  // Later lists leave the pane alone.
  view_->Update(ListOf({Make("solo", "S1", session::StateActive), Make("next", "S2", session::StateActive)}), At(2));
  EXPECT_EQ(view_->Detail()->Title(), " Session: solo — S1 ");
}

// While the page is hidden its timeline is not written anew at each refresh
// (a long session's takes a while); shown again, it is current.
TEST_F(SessionViewTest, AHiddenPagesTimelineCatchesUpWhenShown) {
  Session first = Make("solo", "S1", session::StateActive);
  first.Packets.push_back(Message(code::kAccountingRequest, 1).User("solo").At(At(0)).Build());
  view_->Update(ListOf({first}), At(1));
  ASSERT_NE(Pane().find("solo"), std::string::npos);
  const std::string before = Pane();
  Session grown = first;
  grown.Packets.push_back(Message(code::kAccountingRequest, 2).User("solo").At(At(30)).Build());
  view_->Update(ListOf({grown}), At(40), /*in_front=*/false);
  EXPECT_EQ(Pane(), before) << "hidden: left as it was";
  view_->ShowTimeline();
  EXPECT_NE(Pane(), before) << "shown: the second packet and the longer duration";
}

// The highlight is held by session: newer sessions arriving above it move its
// row, not its session, and Enter filters on the session the pane shows. When
// the session is dropped, the selection and the pane are cleared together.
TEST_F(SessionViewTest, TheHighlightStaysOnItsSessionAsOthersArriveAndLeave) {
  std::vector<Session> sessions = {Make("u0", "S0", session::StateActive), Make("u1", "S1", session::StateActive)};
  view_->Update(ListOf(sessions), At(5));
  Draw();
  view_->Table()->HandleKey(ui::KeyCode::Down);
  view_->Table()->HandleKey(ui::KeyCode::Up);  // back on row 1: u1, the newest
  ASSERT_EQ(view_->Detail()->Title(), " Session: u1 — S1 ");

  sessions.push_back(Make("u2", "S2", session::StatePending));
  view_->Update(ListOf(sessions), At(6));
  ui::Canvas c = Draw();
  EXPECT_EQ(view_->Table()->SelectedRow(), 2) << "u1 moved down a row, the highlight with it";
  auto u1 = find(c, "u1");
  ASSERT_TRUE(u1);
  EXPECT_EQ(u1->y, TableLine(2));
  EXPECT_EQ(c.At(u1->x, u1->y).style.bg, ui::colors::kAqua);
  EXPECT_EQ(view_->SelectedIdx(), 1);
  EXPECT_EQ(view_->Detail()->Title(), " Session: u1 — S1 ");
  view_->Table()->HandleKey(ui::KeyCode::Enter);
  ASSERT_EQ(filters_.size(), 1u);
  EXPECT_TRUE(filters_[0].starts_with("Acct-Session-Id == \"S1\"")) << "Enter follows the highlighted session";

  view_->Table()->HandleKey(ui::KeyCode::Up);
  EXPECT_EQ(view_->SelectedIdx(), 2);
  EXPECT_EQ(view_->Detail()->Title(), " Session: u2 — S2 ");

  // u2 is dropped: nothing is selected and the pane is empty.
  sessions.pop_back();
  view_->Update(ListOf(sessions), At(7));
  c = Draw();
  EXPECT_EQ(view_->SelectedIdx(), -1);
  EXPECT_EQ(view_->Detail()->Title(), " Session Timeline ");
  EXPECT_EQ(Pane(), "");
  view_->Table()->HandleKey(ui::KeyCode::Enter);
  EXPECT_EQ(filters_.size(), 1u) << "Enter with nothing selected filters on nothing";
}

TEST_F(SessionViewTest, TimelineLinesAndNotes) {
  Session s = Make("alice", "S1", session::StateEnded);
  s.CallingStation = "aa-bb-cc-dd-ee-ff";
  s.FramedIP = util::IPAddr::Parse("100.64.0.1");
  s.SessionTime = 90061;
  s.InputOctets = 1048576;
  s.OutputOctets = 1024;
  s.TerminateCause = "User-Request";
  s.Packets = {
      Message(code::kAccessRequest, 1).User("alice").At(At(0, 250)).Build(),
      Message(code::kAccessReject, 1).User("alice").At(At(1)).Build(),
      Message(code::kAccessReject, 2).User("alice").Reply("Bad password").At(At(2)).Build(),
      Message(code::kAccountingRequest, 3).User("alice").Status(testing::kStart).At(At(3)).Build(),
      Message(code::kAccountingRequest, 4).User("alice").Status(testing::kInterimUpdate).At(At(4)).Build(),
      Message(code::kDisconnectRequest, 5).User("alice").At(At(5)).Build(),
      Message(code::kCoARequest, 6).User("alice").At(At(6)).Build(),
      Message(code::kAccountingRequest, 7).User("alice").Status(testing::kStop).At(At(7)).Build(),
  };
  view_->Update(ListOf({s}), At(10));
  Draw();
  SelectRow(1);
  const std::string want =
      " Session: S1  ENDED\n"
      " User: alice\n"
      " NAS: 10.0.0.1\n"
      " Framed-IP: 100.64.0.1\n"
      " Calling-Station: aa-bb-cc-dd-ee-ff\n"
      " Duration: 25h1m\n"
      " Traffic: ↓1.0M ↑1.0K\n"
      " Terminate Cause: User-Request\n"
      "\n Packet Timeline:\n"
      " ────────────────────────────────────────────────\n"
      " 14:03:07.250  Auth-Req\n"
      " 14:03:08.000  Auth-Reject\n"
      " 14:03:09.000  Auth-Reject   Bad password\n"
      " 14:03:10.000  Acct-Req      Start\n"
      " 14:03:11.000  Acct-Req      Interim-Update\n"
      " 14:03:12.000  Disc-Req      DM\n"
      " 14:03:13.000  CoA-Req       DM\n"
      " 14:03:14.000  Acct-Req      Stop\n";
  const std::string pane = Pane();
  EXPECT_EQ(PlainText(pane), want);
  EXPECT_EQ(view_->Detail()->Title(), " Session: alice — S1 ");
  // Headings yellow and bold, labels yellow, their values white; the state in
  // its colour, the cause red; each packet's time gray and its type in the
  // type's colour.
  const ui::Style heading = ui::Style{}.WithFg(ui::colors::kYellow).WithAttrs(ui::AttrBold);
  EXPECT_EQ(StyleOf(pane, "Session:"), heading);
  EXPECT_EQ(StyleOf(pane, "Packet Timeline:"), heading);
  const struct {
    const char* context;
    const char* part;
    ui::Color colour;
  } colours[] = {
      {"", "ENDED", ui::colors::kGray},
      {"", "User:", ui::colors::kYellow},
      {"", "alice", ui::colors::kWhite},
      {"", "Calling-Station:", ui::colors::kYellow},
      {"", "Terminate Cause:", ui::colors::kYellow},
      {"", "User-Request", ui::colors::kRed},
      {"", "────────────────────────────────────────────────", ui::colors::kGray},
      {"", "14:03:07.250", ui::colors::kGray},
      {"", "Auth-Req", ui::colors::kAqua},
      {"", "Auth-Reject", ui::colors::kRed},
      {"", "Bad password", ui::colors::kWhite},
      {"", "Acct-Req", ui::colors::kBlue},
      {"", "Disc-Req", kOrange},
      {"", "CoA-Req", kOrange},
      {"14:03:14.000  Acct-Req      Stop", "Stop", ui::colors::kWhite},
  };
  for (const auto& c : colours) EXPECT_EQ(ColourOf(pane, c.context, c.part), c.colour) << c.part << "\n" << pane;
}

TEST_F(SessionViewTest, TimelineLeavesOutWhatTheSessionLacks) {
  Session s = Make("", "S9", session::StatePending);
  s.NASIPAddress.reset();
  view_->Update(ListOf({s}), At(59));
  Draw();
  SelectRow(1);
  const std::string want =
      " Session: S9  AUTH\n"
      " User: \n"
      " Duration: 59s\n"
      " Traffic: ↓0B ↑0B\n"
      "\n Packet Timeline:\n"
      " ────────────────────────────────────────────────\n";
  EXPECT_EQ(PlainText(Pane()), want);
  EXPECT_EQ(ColourOf(Pane(), "AUTH"), ui::colors::kYellow) << "a pending session's state";
  ui::Canvas c = Draw();
  EXPECT_NE(find(c, "User: "), std::nullopt);
  EXPECT_EQ(find(c, "NAS:"), std::nullopt);
}

// Values from packets show as written: brackets do not colour, control
// characters are drawn visibly, in the table, the pane and its title.
TEST_F(SessionViewTest, PacketValuesNeverActAsMarkupOrControlCharacters) {
  Session s = Make("[red]x\x1b[2J", "[::b]id\n2", session::StateActive);
  s.CallingStation = "[green]cs";
  s.TerminateCause = "[blue]cause";
  view_->Update(ListOf({s}), At(0));
  Draw();
  SelectRow(1);
  ui::Canvas c = Draw();
  const std::string all = c.Text();
  EXPECT_EQ(all.find('\x1b'), std::string::npos);
  auto user = find(c, "[red]x\\x1b[2J");
  ASSERT_TRUE(user) << all;
  EXPECT_EQ(user->y, TableLine(1)) << "table cell, highlighted";
  EXPECT_NE(find(c, "User: [red]x\\x1b[2J"), std::nullopt) << all;
  EXPECT_NE(find(c, "Session: [::b]id\\n2"), std::nullopt) << all;
  EXPECT_NE(find(c, "Calling-Station: [green]cs"), std::nullopt) << all;
  auto cause = find(c, "[blue]cause");
  ASSERT_TRUE(cause) << all;
  EXPECT_EQ(c.At(cause->x, cause->y).style.fg, ui::colors::kRed) << "the cause keeps the pane's red";
  auto pane_user = find(c, "User: [red]x");
  ASSERT_TRUE(pane_user);
  const int x = pane_user->x + static_cast<int>(std::string("User: [red]").size());
  EXPECT_EQ(c.At(x, pane_user->y).style.fg, ui::colors::kWhite) << "no red from the user name";
  EXPECT_NE(find(c, "Session: [red]x\\x1b[2J — [::b]id\\n2"), std::nullopt) << "plain title";
}

TEST_F(SessionViewTest, EnterNarrowsThePacketListToTheSession) {
  Session with_id = Make("alice", "S1", session::StateActive);
  Session nothing = Make("", "", session::StatePending);
  view_->Update(ListOf({with_id, nothing}), At(0));
  Draw();
  view_->Table()->HandleKey(ui::KeyCode::Enter);  // row 1: the session without id or user
  EXPECT_TRUE(filters_.empty()) << "an empty expression would widen the list, not narrow it";
  view_->Table()->HandleKey(ui::KeyCode::Down);
  view_->Table()->HandleKey(ui::KeyCode::Enter);
  ASSERT_EQ(filters_.size(), 1u);
  EXPECT_EQ(filters_[0], session::FilterExprForSession(with_id));
  EXPECT_NE(filters_[0].find("\"S1\""), std::string::npos);
}

// The correlator's own list: an authentication and the accounting Start that
// follows make one ACTIVE session with both packets on its timeline.
TEST_F(SessionViewTest, ShowsTheCorrelatorsSessions) {
  session::Correlator correlator;
  correlator.Add(Message(code::kAccessRequest, 7).User("carol").NAS("10.0.0.9").At(At(0)).Build());
  correlator.Add(Message(code::kAccessAccept, 7).User("carol").NAS("10.0.0.9").At(At(0, 20)).Build());
  correlator.Add(Message(code::kAccountingRequest, 8)
                     .User("carol")
                     .NAS("10.0.0.9")
                     .SessionId("A-1")
                     .Status(testing::kStart)
                     .At(At(1))
                     .Build());
  auto list = correlator.Sessions();
  ASSERT_EQ(list->size(), 1u);
  view_->Update(list, At(61));
  ui::Canvas c = Draw();
  const std::string line = Line(c, 1);
  for (const char* part : {"ACTIVE", "carol", "A-1", "10.0.0.9", "1m1s", "3"}) {
    EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
  }
  SelectRow(1);
  const std::string pane = Pane();
  EXPECT_NE(PlainText(pane).find("Acct-Req      Start"), std::string::npos) << pane;
  EXPECT_NE(PlainText(pane).find("Auth-Accept\n"), std::string::npos) << pane;
  EXPECT_EQ(ColourOf(pane, "Acct-Req"), ui::colors::kBlue) << pane;
  EXPECT_EQ(ColourOf(pane, "Auth-Accept"), ui::colors::kGreen) << pane;
}

// Refreshing draws only the rows in view, however many sessions there are, and
// an unchanged list is kept as it is.
TEST_F(SessionViewTest, DrawsOnlyTheRowsInView) {
  std::vector<Session> many;
  for (int i = 0; i < 5000; ++i) many.push_back(Make("u" + std::to_string(i), "S", session::StateActive));
  auto list = ListOf(std::move(many));
  view_->Update(list, At(0));
  ui::Canvas c = Draw();
  const auto& drawn = view_->Table()->RowsDrawn();
  EXPECT_LT(drawn.size(), static_cast<size_t>(kHeight));
  EXPECT_NE(Line(c, 1).find("u4999"), std::string::npos);
  view_->Update(list, At(1));
  auto rows = std::dynamic_pointer_cast<const SessionRows>(view_->Table()->DataSource());
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->Sessions().get(), list.get());
}

}  // namespace
}  // namespace vexlon::tui
