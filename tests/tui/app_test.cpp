/*
 * Drives the whole interface through the harness as a user does: keys go in through the memory
 * screen, packets through the packet queue, and each check reads state back on the interface
 * thread through OnUi or from the live feed's counters. AppTest adds readers for what is drawn:
 * the packet table rendered 120 columns wide, the highlighted row found by its aqua background,
 * the detail pane's title and emptiness, and the filter input's colour. The tests cover bindings
 * and focus, filter typing and completion, clear and pause, the store's count and byte bounds, the
 * selection following its packet, and the status and message lines. The last test calls New
 * directly, with no harness.
 */
#include "tui/app.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "filter/filter.hpp"
#include "session/filter_expr.hpp"
#include "support/radius_message.hpp"
#include "tui/app_harness.hpp"
#include "ui/memory_screen.hpp"
#include "ui/ui_test_util.hpp"

namespace vexlon::tui {
namespace {

using testing::Message;
using ui::Key;
using ui::KeyCode;
using ui::test::ColourOf;
using ui::test::PlainText;

// The interface driven as a user does, with readers of what it shows.
class AppTest : public test::AppHarness {
 protected:
  // Reads the feed's listed packets from the test thread, in store order; the tests call it after
  // Feed or a list wait has settled the list.
  std::vector<std::string> ListedUsers() const {
    std::vector<std::string> users;
    for (const auto& p : app_->LiveFeed().ListedPackets()) users.push_back(p->GetString("User-Name"));
    return users;
  }
  // The detail pane's title and whether its text is empty, read on the interface thread.
  std::pair<std::string, bool> Detail() {
    std::pair<std::string, bool> detail;
    // Title and emptiness are read in one task on the interface thread, so both describe the same
    // moment.
    OnUi([&] { detail = {app_->DetailView()->Title(), app_->DetailView()->Text().empty()}; });
    return detail;
  }
  // The packet table drawn as the screen shows it, and the highlighted row's
  // text (empty when no row is highlighted).
  std::string HighlightedRow(int height = 12) {
    std::string text;
    OnUi([&] {
      ui::Canvas c = ui::test::render(*app_->PacketTable(), 120, height);
      // Row 0 is the header, so the scan starts at 1; a row counts as highlighted when its first
      // cell has an aqua background, and if none has, text stays empty.
      for (int y = 1; y < height; ++y) {
        if (c.At(0, y).style.bg == ui::colors::kAqua) text = ui::test::row(c, y);
      }
    });
    return text;
  }
  // The field's text colour reports the filter's state as the tests read it: green for a valid
  // filter, red for an invalid one, white for an empty input.
  ui::Color InputColor() {
    ui::Color c;
    OnUi([&] { c = app_->FilterInput()->FieldTextColor(); });
    return c;
  }
  // The packet table as drawn now, rows without trailing blanks.
  std::vector<std::string> TableRows(int height = 12) {
    std::vector<std::string> rows;
    // Trailing empty rows are dropped afterwards, so size() is the header plus one row per packet
    // shown, e.g. 4 for a header and three alice rows.
    OnUi([&] { rows = ui::test::rows(ui::test::render(*app_->PacketTable(), 120, height)); });
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  // An Access-Request, as the detail pane titles it; NAS and source are the same for all, so only
  // user and id tell them apart.
  static radius::PacketRef Request(const std::string& user, uint8_t id = 1) {
    return Message(1, id).User(user).NAS("10.0.0.1").From("10.0.0.1").Build();
  }
};

TEST_F(AppTest, KeysFollowTheBindingTableInOrder) {
  Start();
  auto table = app_->PacketTable();
  auto input = app_->FilterInput();
  // One key per step, with the page expected in front and whether the filter input should then
  // hold the focus.
  struct Step {
    Key key;
    std::string front;
    bool input_focused;
  } steps[] = {
      {KeyCode::F1, "help", false},        {KeyCode::F1, "main", false},   // F1 toggles help
      {KeyCode::F3, "sessions", false},    {KeyCode::F4, "stats", false},  // F4 from sessions: stats, not main
      {KeyCode::F4, "main", false},        {KeyCode::F5, "export", false},
      {KeyCode::Escape, "main", false},    {Key::Character('?'), "presets", false},
      {KeyCode::Escape, "main", false},    {KeyCode::F2, "main", true},
      {Key::Character('?'), "main", true},  // typed into the input
      {KeyCode::Escape, "main", false},    {Key::Character('/'), "main", true},
      {KeyCode::Enter, "main", false},     {KeyCode::F3, "sessions", false},
      {KeyCode::F1, "help", false},        {KeyCode::Escape, "main", false},
  };
  // Every step checks the focus against the input; the table is checked only when the main page
  // shows without the input, since other pages focus their own widgets.
  for (const auto& s : steps) {
    Press(s.key);
    EXPECT_EQ(Front(), s.front) << s.key.Name();
    EXPECT_EQ(Focus() == input, s.input_focused) << s.key.Name();
    if (s.front == "main" && !s.input_focused) {
      EXPECT_EQ(Focus(), table) << s.key.Name();
    }
  }
  // Only the '?' pressed while the input had the focus reached it; the later Escape, '/' and Enter
  // left that text as it was.
  EXPECT_EQ(input->Text(), "?");
}

TEST_F(AppTest, TabMovesBetweenTableAndDetailAndRemembersItsFlag) {
  Start();
  auto detail = app_->DetailView();
  // The detail pane's border shows where Tab has put the focus: aqua while the detail pane is
  // Tab's target, gray when it is not.
  Press(KeyCode::Tab);
  EXPECT_EQ(Focus(), detail);
  EXPECT_EQ(detail->BorderColor(), ui::colors::kAqua);
  Press(KeyCode::Tab);
  EXPECT_EQ(Focus(), app_->PacketTable());
  EXPECT_EQ(detail->BorderColor(), ui::colors::kGray);
  // F2 and Esc move the focus but leave the flag: the next Tab clears it.
  Press(KeyCode::Tab);
  Press(KeyCode::F2);
  Press(KeyCode::Escape);
  // F2 and Escape have brought the focus back to the table while the border stays aqua.
  EXPECT_EQ(Focus(), app_->PacketTable());
  EXPECT_EQ(detail->BorderColor(), ui::colors::kAqua);
  Press(KeyCode::Tab);
  EXPECT_EQ(Focus(), app_->PacketTable());
  EXPECT_EQ(detail->BorderColor(), ui::colors::kGray);
  // On another page Tab belongs to that page; the hidden panes keep the focus away.
  Press(KeyCode::F5);
  // F5 shows the export page; its focused widget is kept so the test can see that Tab does not
  // move the focus off it.
  auto page_focus = Focus();
  Press(KeyCode::Tab);
  EXPECT_EQ(Focus(), page_focus);
  EXPECT_EQ(detail->BorderColor(), ui::colors::kGray);
}

TEST_F(AppTest, TabCompletesOneNameOrListsTheCandidates) {
  Start();
  Press(KeyCode::F2);
  // A lowercase prefix matching a single name is completed to that name's exact spelling.
  Type("user-na");
  Press(KeyCode::Tab);
  EXPECT_EQ(app_->FilterInput()->Text(), "User-Name");
  // The expected colour follows Compile on the completed text, so the check holds whether a bare
  // attribute name is a valid filter or not.
  const bool valid = filter::Compile("User-Name", &testing::BuiltinDictionary()).has_value();
  EXPECT_EQ(InputColor(), valid ? ui::colors::kGreen : ui::colors::kRed);

  // Two to eight candidates: all of them, no count.
  auto few = app_->Completer().Complete("User-Name == x AND nas-po", 25);
  ASSERT_GE(few.size(), 2u);
  ASSERT_LE(few.size(), 8u);
  Type(" == x AND nas-po");
  Press(KeyCode::Tab);
  // The message line is a space followed by the candidates joined by ' | ', e.g. ' A | B' for two;
  // colours are checked on the text after the space.
  std::string expected = " ";
  for (size_t i = 0; i < few.size(); ++i) expected += (i ? " | " : "") + few[i];
  std::string status = MessageLine();
  EXPECT_EQ(PlainText(status), expected);
  EXPECT_EQ(ColourOf(status, expected.substr(1)), ui::colors::kGray) << status;

  // Nine or more: the first eight and how many more.
  OnUi([&] { app_->FilterInput()->SetText("acct"); });
  // 'acct' yields fifteen candidates: the line shows the first eight and '(+7 more)', as 15 − 8 =
  // 7.
  auto many = app_->Completer().Complete("acct", 4);
  ASSERT_EQ(many.size(), 15u);
  Press(KeyCode::Tab);
  expected = " ";
  for (size_t i = 0; i < 8; ++i) expected += (i ? " | " : "") + many[i];
  expected += " (+7 more)";
  status = MessageLine();
  EXPECT_EQ(PlainText(status), expected);
  EXPECT_EQ(ColourOf(status, expected.substr(1)), ui::colors::kGray) << status;
  EXPECT_EQ(app_->FilterInput()->Text(), "acct") << "several candidates change nothing";
}

TEST_F(AppTest, TypingRefiltersOnValidTextsOnly) {
  Start();
  std::vector<radius::PacketRef> packets;
  // Ids 0 to 9 keep the ten requests distinct; the first three are alice, the other seven bob.
  for (int i = 0; i < 10; ++i) packets.push_back(Request(i < 3 ? "alice" : "bob", static_cast<uint8_t>(i)));
  Feed(packets);
  EXPECT_EQ(Listed(), 10u);
  Press(KeyCode::F2);
  struct Step {
    std::string typed;
    ui::Color color;
    size_t listed;
  } steps[] = {
      {"User-Name ==", ui::colors::kRed, 10},
      {" \"alice\"", ui::colors::kGreen, 3},
      {" AND", ui::colors::kRed, 3},  // the last good filter stays in force
  };
  // Each step appends to the input: 'User-Name ==' is incomplete, so all ten stay listed; adding
  // "alice" compiles and lists three; adding AND breaks it again, yet three stay listed.
  for (const auto& s : steps) {
    Type(s.typed);
    EXPECT_EQ(InputColor(), s.color) << s.typed;
    EXPECT_EQ(Listed(), s.listed) << s.typed;
    // Matched equals Listed here, since nothing is paused.
    EXPECT_EQ(Matched(), s.listed) << s.typed;
  }
  EXPECT_EQ(TableRows().size(), 4u) << "header and the three alice rows";
  // An empty input is neither valid nor invalid: white, and all ten are listed again.
  SetFilterText("");
  EXPECT_EQ(InputColor(), ui::colors::kWhite);
  EXPECT_EQ(Listed(), 10u);
  EXPECT_EQ(Matched(), 10u);
}

TEST_F(AppTest, ClearEmptiesTheListAndPauseStopsListing) {
  Start();
  Feed({Request("a"), Request("b")});
  Press(KeyCode::Down);  // shows the second packet in the detail pane
  EXPECT_FALSE(Detail().second);
  // 'c' empties the list, the selection and the detail pane, while the store and the counters
  // stay.
  Press(Key::Character('c'));
  EXPECT_EQ(TableRows().size(), 1u) << "only the header row";
  EXPECT_EQ(Detail(), std::make_pair(std::string(" Packet Detail "), true)) << "text and title cleared";
  EXPECT_EQ(Total(), 2u);
  EXPECT_EQ(Matched(), 2u) << "clear keeps the counters";
  // A packet after the clear gets a row but no highlight.
  Feed({Request("after-clear")});
  auto rows = TableRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[1].find("after-clear"), std::string::npos);
  EXPECT_EQ(HighlightedRow(), "") << "the cleared selection stays cleared";
  Press(Key::Character('s'));
  EXPECT_EQ(app_->FilterInput()->Text(), "") << "s follows nothing after a clear";

  // While paused, a packet is counted as captured (Total 4) but not matched (Matched stays 3), and
  // no row is added.
  Press(Key::Character('p'));
  Feed({Request("while-paused")});
  EXPECT_EQ(Total(), 4u);
  EXPECT_EQ(Matched(), 3u);
  EXPECT_EQ(TableRows().size(), 2u);
  // The refresh runs on the interface thread before the status line is read, so the line holds the
  // counts just fed.
  OnUi([&] { app_->RefreshNow(); });
  const std::string status = Status();
  EXPECT_EQ(PlainText(status), " Source: UDP mirror :1813  │  Captured: 4  │  Matched: 3 ⏸ PAUSED");
  // Each entry gives the expected colour of one part of the status markup, looked up with the
  // given context.
  const struct {
    const char* context;
    const char* part;
    ui::Color colour;
  } colours[] = {
      {"Source: UDP", "Source: ", ui::colors::kWhite},
      {"", "UDP mirror :1813", ui::colors::kAqua},
      {"Captured: 4", "4", ui::colors::kYellow},
      {"Matched: 3", "3", ui::colors::kGreen},
      {"", "⏸ PAUSED", ui::colors::kRed},
  };
  for (const auto& c : colours) EXPECT_EQ(ColourOf(status, c.context, c.part), c.colour) << c.part << " in " << status;
  // A second 'p' resumes listing: 'resumed' gets a row, but 'while-paused' does not come back,
  // leaving header, after-clear and resumed.
  Press(Key::Character('p'));
  Feed({Request("resumed")});
  rows = TableRows();
  ASSERT_EQ(rows.size(), 3u) << "packets of the pause are not listed afterwards";
  EXPECT_NE(rows[2].find("resumed"), std::string::npos);
  // A filter change lists the store again, paused packets included.
  Press(KeyCode::F2);
  // Nine letters, then nine backspaces, leave the input empty again; each change relists the
  // store, which still holds all five packets, the paused one included.
  Type("User-Name");
  Type("\b\b\b\b\b\b\b\b\b");
  EXPECT_EQ(Listed(), 5u);
}

// The list follows the store's byte budget as well as its count, so large
// packets cannot keep packets the store has let go of alive.
TEST_F(AppTest, TheListIsBoundedByTheStoresBytesAsTheStoreIs) {
  std::vector<radius::PacketRef> sent;
  for (int i = 0; i < 10; ++i) sent.push_back(Request("u" + std::to_string(10 + i)));
  // The budget the three newest take: the allocator may hand one packet a
  // little more than another of the same size.
  size_t budget = 0;
  // The budget is the sum of the three newest packets' stored sizes, so although 1000 would fit by
  // count, only u17 to u19 can stay.
  for (size_t i = 7; i < 10; ++i) budget += buffer::StoredBytes(*sent[i]);
  Start("", 1000, budget);
  Feed(sent);
  EXPECT_EQ(ListedUsers(), (std::vector<std::string>{"u17", "u18", "u19"}));
  EXPECT_EQ(ring_->Len(), 3u);
  // Total still counts all ten; only the store and the list shed packets.
  EXPECT_EQ(Total(), 10u);
}

TEST_F(AppTest, FollowSessionFiltersToTheSelectedPacketsSession) {
  Start();
  // Carol's Access-Request and her accounting start come from the same NAS; only the start carries
  // session id S-77.
  auto auth = Message(1, 9).User("carol").NAS("10.9.9.9").From("10.9.9.9").Build();
  auto start =
      Message(4, 10).User("carol").NAS("10.9.9.9").SessionId("S-77").Status(testing::kStart).From("10.9.9.9").Build();
  auto other = Request("other");
  Feed({other, auth, start});
  Press(Key::Character('s'));  // before any move: the first listed packet, another user's
  auto other_session = app_->Correlator().FindByPacket(*other);
  ASSERT_TRUE(other_session);
  const std::string first_filter = app_->FilterInput()->Text();
  // The expected text is FilterExprForSession applied to the session the correlator finds for that
  // packet.
  EXPECT_EQ(first_filter, session::FilterExprForSession(*other_session));
  // With the filter cleared all three are listed; Home, Down, Down then selects the third row, the
  // start packet.
  SetFilterText("");
  Press(KeyCode::Home);
  Press(KeyCode::Down);
  Press(KeyCode::Down);
  Press(Key::Character('s'));
  auto session = app_->Correlator().FindByPacket(*start);
  ASSERT_TRUE(session);
  const std::string expected = session::FilterExprForSession(*session);
  EXPECT_EQ(app_->FilterInput()->Text(), expected);
  EXPECT_NE(expected, first_filter);
  EXPECT_EQ(Focus(), app_->PacketTable()) << "the focus stays on the table";
  EXPECT_GE(Listed(), 1u);
  for (const auto& user : ListedUsers()) EXPECT_EQ(user, "carol");
}

TEST_F(AppTest, PacketValuesAreShownAsWritten) {
  Start();
  // The second user name holds markup brackets and control bytes: the brackets must show as typed
  // and the control bytes as backslash escapes.
  Feed({Request("plain"), Request("[red]x\x1b]52;c;AAAA\x07")});
  auto rows = TableRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[2].find("[red]x\\x1b]52;c;AAAA\\a"), std::string::npos) << rows[2];
  // Down selects that packet; the detail pane is rendered 100 by 10 and its rows are joined with
  // newlines to search for the same escaped value.
  Press(KeyCode::Down);
  std::string detail;
  OnUi([&] {
    for (const auto& line : ui::test::rows(ui::test::render(*app_->DetailView(), 100, 10))) detail += line + "\n";
  });
  EXPECT_NE(detail.find("= [red]x\\x1b]52;c;AAAA\\a"), std::string::npos) << detail;
}

// Rows are drawn from one frame of the list while the consumer appends and
// sheds, a clear empties it and filter changes replace it: every drawn row
// shows a listed packet, in store order, never a neighbour's cells.
TEST_F(AppTest, RowsShowTheListEvenWhileClearAndFilterChangesRaceTheConsumer) {
  // The store holds 5000 while the producer pushes up to 20000 requests named u0, u1 and so on, so
  // the consumer appends and sheds all through the rounds.
  Start("", 5000);
  std::atomic<bool> done{false};
  std::thread producer([&] {
    for (int i = 0; i < 20000 && !done; ++i) {
      // A failed Push ends the producer early.
      if (!queue_.Push(Request("u" + std::to_string(i)), {})) return;
    }
  });
  for (int round = 0; round < 40; ++round) {
    // Each round runs on the interface thread: rounds with remainder 0 by 3 press 'c', rounds with
    // remainder 1 set the contains filter when odd or an empty filter when even, and every round
    // then draws 25 rows.
    OnUi([&] {
      if (round % 3 == 0) app_->HandleKey(Key::Character('c'));
      if (round % 3 == 1) app_->FilterInput()->SetText(round % 2 ? "User-Name contains \"1\"" : "");
      ui::Canvas c = ui::test::render(*app_->PacketTable(), 120, 25);
      const auto& drawn = app_->PacketTable()->RowsDrawn();
      long previous = -1;
      // Row 0 is the header; since users are numbered in arrival order, the numbers drawn in one
      // frame must rise strictly.
      for (size_t i = 1; i < drawn.size(); ++i) {
        const std::string text = ui::test::row(c, static_cast<int>(i));
        if (text.empty()) continue;  // shed after the frame began: drawn blank
        const size_t at = text.find(" u");
        ASSERT_NE(at, std::string::npos) << text;
        // stol reads the digits after ' u' and stops at the first non-digit, e.g. ' u1234  …'
        // gives 1234.
        const long user = std::stol(text.substr(at + 2));
        EXPECT_GT(user, previous) << text;
        previous = user;
      }
    });
  }
  // The producer may not have pushed all 20000; it is stopped and joined before TearDown ends the
  // interface.
  done = true;
  producer.join();
}

// The selection is a packet, not a row number: it stays on its packet while
// rows arrive and the oldest are shed, and when its packet leaves the list the
// selection and the detail pane are cleared together.
TEST_F(AppTest, TheSelectionStaysOnItsPacketUntilThePacketLeaves) {
  // With capacity 5, a sixth packet sheds the oldest.
  Start("", 5);
  Feed({Request("p0"), Request("p1"), Request("p2")});
  EXPECT_NE(HighlightedRow().find("p0"), std::string::npos) << "the highlight rests on the first row";
  EXPECT_NE(Detail().first.find("Access-Request"), std::string::npos) << "and the detail pane shows it";
  Press(KeyCode::Down);
  EXPECT_NE(HighlightedRow().find("p1"), std::string::npos);

  Feed({Request("p3"), Request("p4"), Request("p5")});  // p0 is shed: rows move up
  EXPECT_EQ(ListedUsers(), (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5"}));
  EXPECT_NE(HighlightedRow().find("p1"), std::string::npos) << "still on p1, now the first row";
  Press(Key::Character('s'));
  // ListedPackets()[0] is p1 at this point, so the filter must be p1's session.
  auto session = app_->Correlator().FindByPacket(*app_->LiveFeed().ListedPackets()[0]);
  ASSERT_TRUE(session);
  EXPECT_EQ(app_->FilterInput()->Text(), session::FilterExprForSession(*session)) << "s follows p1";
  // The filter is cleared so that later rows show every packet.
  SetFilterText("");

  Feed({Request("p6")});  // p1 is shed
  EXPECT_EQ(HighlightedRow(), "") << "nothing highlighted";
  EXPECT_EQ(Detail(), std::make_pair(std::string(" Packet Detail "), true));
  Press(Key::Character('s'));
  EXPECT_EQ(app_->FilterInput()->Text(), "") << "s has nothing to follow";
  // With no selection, a Down selects the top row in view rather than moving one row down.
  Press(KeyCode::Down);
  EXPECT_NE(HighlightedRow().find("p2"), std::string::npos) << "a movement picks the top row in view";
  EXPECT_FALSE(Detail().second);
}

TEST_F(AppTest, ASingleListedPacketIsShownWithoutAKey) {
  // The starting filter lets one of the three packets through; being alone, it is highlighted and
  // detailed with no key pressed.
  Start("User-Name == \"only\"");
  Feed({Request("other"), Request("only"), Request("other")});
  ASSERT_EQ(Listed(), 1u);
  EXPECT_NE(HighlightedRow().find("only"), std::string::npos);
  EXPECT_NE(Detail().first.find("Access-Request"), std::string::npos);
  EXPECT_FALSE(Detail().second);
}

TEST_F(AppTest, AFilterKeepsTheSelectionOnlyWhileItListsThePacket) {
  Start();
  Feed({Request("alice"), Request("bob"), Request("alice"), Request("bob")});
  // The first row starts highlighted, so two Downs reach row 3, the second alice.
  Press(KeyCode::Down);
  Press(KeyCode::Down);  // the second alice
  ASSERT_NE(HighlightedRow().find("alice"), std::string::npos);
  // Both alice packets stay listed: the selected one moves from table row 3 to row 2.
  SetFilterText("User-Name == \"alice\"");
  EXPECT_EQ(TableRows().size(), 3u);
  EXPECT_NE(TableRows()[2].find("alice"), std::string::npos);
  EXPECT_NE(HighlightedRow().find("alice"), std::string::npos);
  EXPECT_EQ(HighlightedRow(), TableRows()[2]) << "the same packet, now on row 2";
  SetFilterText("User-Name == \"bob\"");
  EXPECT_EQ(HighlightedRow(), "") << "the selected packet is not listed: nothing is selected";
  EXPECT_TRUE(Detail().second);
}

TEST_F(AppTest, ACaptureFailureStaysInTheStatusAndMessageLines) {
  Start();
  // The error is reported from the test thread; the refresh on the interface thread then puts it
  // on both lines.
  app_->ReportCaptureError("listen udp 127.0.0.1:1813: bind: address already in use");
  OnUi([&] { app_->RefreshNow(); });
  const std::string status = Status();
  EXPECT_EQ(PlainText(status), " Source: UDP mirror :1813  │  Captured: 0  │  Matched: 0  │  Capture failed");
  EXPECT_EQ(ColourOf(status, "Capture failed"), ui::colors::kRed) << status;
  const std::string message = MessageLine();
  const std::string failure = "Capture failed: listen udp 127.0.0.1:1813: bind: address already in use";
  // The message line is a space, then 'Capture failed: ' and the error, all in red.
  EXPECT_EQ(PlainText(message), " " + failure);
  EXPECT_EQ(ColourOf(message, failure), ui::colors::kRed) << message;
  // Keys and refreshes leave it: the run has ended with it.
  Press(KeyCode::Down);
  OnUi([&] { app_->RefreshNow(); });
  // After a key and a refresh the failure is still on the message line.
  EXPECT_EQ(PlainText(MessageLine()), " " + failure);
}

TEST_F(AppTest, TheEndOfACaptureFileIsShownUnlessTheSourceFailed) {
  Start();
  app_->ReportSourceEnded();
  OnUi([&] { app_->RefreshNow(); });
  const std::string status = Status();
  EXPECT_EQ(PlainText(status), " Source: UDP mirror :1813  │  Captured: 0  │  Matched: 0  │  End of file");
  EXPECT_EQ(ColourOf(status, "End of file"), ui::colors::kAqua) << status;
  // Once a capture error has been reported, the end-of-file mark is no longer shown.
  app_->ReportCaptureError("read error");
  OnUi([&] { app_->RefreshNow(); });
  EXPECT_EQ(PlainText(Status()).find("End of file"), std::string::npos) << Status();
}

TEST_F(AppTest, UnknownAttributeNamesAreHintedInTheStatusLine) {
  Start();
  Press(KeyCode::F2);
  // A name in the wrong case still compiles, so the input is green, but the status line suggests
  // the known spelling in yellow after a separator.
  Type("User-name == \"x\"");
  EXPECT_EQ(InputColor(), ui::colors::kGreen) << "a valid filter, that matches nothing";
  OnUi([&] { app_->RefreshNow(); });
  const std::string status = Status();
  const std::string hint = "Unknown names: User-name (did you mean User-Name?)";
  EXPECT_NE(PlainText(status).find("  │  " + hint), std::string::npos) << status;
  EXPECT_EQ(ColourOf(status, hint), ui::colors::kYellow) << status;
  // With the correct spelling the hint disappears.
  SetFilterText("User-Name == \"x\"");
  OnUi([&] { app_->RefreshNow(); });
  EXPECT_EQ(PlainText(Status()).find("Unknown names"), std::string::npos);
}

TEST(AppNew, AnInvalidInitialFilterIsRefusedBeforeTheInterfaceRuns) {
  buffer::RingBuffer ring(10);
  capture::PacketQueue queue(10);
  std::stop_source run;
  AppOptions options;
  options.screen = std::make_unique<ui::MemoryScreen>(80, 24);
  options.presets = std::vector<config::PresetEntry>{};
  // New fails before anything runs, so a small ring, queue and screen are enough; its error begins
  // with 'invalid filter: parse error'.
  auto app = New(run.get_token(), ring, queue, testing::BuiltinDictionary(), "x", "User-Name ==", std::move(options));
  ASSERT_FALSE(app);
  EXPECT_TRUE(app.error().Message().starts_with("invalid filter: parse error")) << app.error().Message();
}

}  // namespace
}  // namespace vexlon::tui
