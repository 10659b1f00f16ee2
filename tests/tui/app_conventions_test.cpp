// What users bring from the terminal tools they know: a live tail, find
// without filtering, time display modes, chosen columns and the mouse, driven
// on a memory screen.
#include <gtest/gtest.h>

#include "support/radius_message.hpp"
#include "tui/app_harness.hpp"
#include "ui/memory_screen.hpp"
#include "ui/ui_test_util.hpp"

namespace vexlon::tui {
namespace {

using testing::Message;
using ui::KeyCode;

class ConventionsTest : public test::AppHarness {
 protected:
  static radius::PacketRef Request(const std::string& user, int64_t unix_seconds = 1700000000, int64_t nanos = 0) {
    return Message(1, 1).User(user).NAS("10.0.0.1").From("10.0.0.1").AtUnix(unix_seconds, nanos).Build();
  }
  // The screen as drawn after everything pressed so far.
  ui::Canvas Screen() {
    ui::Canvas canvas;
    OnUi([&] { app_->Application().Draw(); });
    OnUi([&] { canvas = app_->Application().GetCanvas(); });
    return canvas;
  }
  // The user name in the highlighted row of the packet table ("" when none).
  std::string Selected() {
    std::string user;
    OnUi([&] {
      if (auto key = app_->PacketTable()->SelectedKey()) {
        if (auto packet = app_->LiveFeed().Find(static_cast<int64_t>(*key))) user = packet->GetString("User-Name");
      }
    });
    return user;
  }
  bool OnScreen(std::string_view text) { return ui::test::find(Screen(), text).has_value(); }
  // The first screen line that shows text, or -1.
  int LineOf(std::string_view text) {
    auto at = ui::test::find(Screen(), text);
    return at ? at->y : -1;
  }
  void Users(const std::string& prefix, int from, int to) {
    std::vector<radius::PacketRef> packets;
    for (int i = from; i <= to; ++i) packets.push_back(Request(prefix + std::to_string(i)));
    Feed(packets);
  }
};

// End follows new packets, with the status line saying so; Up stops it, and
// then new rows neither move the selection nor scroll the view.
TEST_F(ConventionsTest, EndTailsTheListUntilTheSelectionMovesAway) {
  UseScreenSize(100, 24);  // the table shows 10 rows
  Start();
  Users("user", 1, 3);
  EXPECT_EQ(Selected(), "user1") << "the selection starts on the first row";
  EXPECT_EQ(Status().find("TAIL"), std::string::npos);
  Users("user", 4, 4);
  EXPECT_EQ(Selected(), "user1") << "not at the end: new rows do not move the selection";

  Press(KeyCode::End);
  EXPECT_EQ(Selected(), "user4");
  EXPECT_NE(Status().find("TAIL"), std::string::npos) << Status();
  Users("user", 5, 30);
  EXPECT_EQ(Selected(), "user30");
  EXPECT_TRUE(OnScreen("user30")) << "the view follows the end";
  EXPECT_FALSE(OnScreen("user5 ")) << "older rows scrolled away";

  Press(KeyCode::Up);
  EXPECT_EQ(Selected(), "user29");
  EXPECT_EQ(Status().find("TAIL"), std::string::npos) << Status();
  const int line = LineOf("user29");
  Users("user", 31, 40);
  EXPECT_EQ(Selected(), "user29");
  EXPECT_EQ(LineOf("user29"), line) << "the view does not scroll by itself";
  EXPECT_FALSE(OnScreen("user40"));
}

// f opens a prompt; Enter moves to the next match of an expression or a
// text, n and N go on, and the list keeps every packet.
TEST_F(ConventionsTest, FindMovesTheSelectionWithoutFilteringTheList) {
  Start();
  Feed({Request("alice"), Request("bob"), Request("carol"), Request("bobby"), Request("dave")});
  ASSERT_EQ(Selected(), "alice");

  struct Step {
    const char* what;
    std::string typed;  // typed into a new prompt when not empty
    char key;           // n or N otherwise
    const char* selected;
    const char* notice;
  };
  const Step steps[] = {
      {"plain text, any case", "BOB", 0, "bob", "Found 2 of 5"},
      {"n: the next match", "", 'n', "bobby", "Found 4 of 5"},
      {"n wraps round to the top", "", 'n', "bob", "(from the top)"},
      {"N: the previous one, wrapping to the bottom", "", 'N', "bobby", "(from the bottom)"},
      {"a filter expression", "User-Name == \"carol\"", 0, "carol", "Found 3 of 5"},
      {"nothing matches: the selection stays", "zebra", 0, "carol", "Not found: zebra"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (!step.typed.empty()) {
      Type("f");
      EXPECT_TRUE(OnScreen("Find:"));
      OnUi([&] { app_->FindInput()->SetText(""); });
      Type(step.typed);
      Press(KeyCode::Enter);
      EXPECT_FALSE(OnScreen("Find:")) << "the prompt closes";
    } else {
      Type(std::string(1, step.key));
    }
    EXPECT_EQ(Selected(), step.selected);
    EXPECT_NE(MessageLine().find(step.notice), std::string::npos) << MessageLine();
    EXPECT_EQ(Listed(), 5u) << "find never filters";
  }
  // Esc closes the prompt without moving.
  Type("f");
  Press(KeyCode::Escape);
  EXPECT_FALSE(OnScreen("Find:"));
  EXPECT_TRUE(OnScreen("F1 Help")) << "the footer is back";
  EXPECT_EQ(Selected(), "carol");
  // So does a page key: F1 and back leave the footer in place.
  Type("f");
  Press(KeyCode::F1);
  Press(KeyCode::F1);
  EXPECT_FALSE(OnScreen("Find:"));
  EXPECT_TRUE(OnScreen("F1 Help"));
}

// t cycles the TIME column: the time of day, seconds since the first listed
// packet, seconds since the one listed before.
TEST_F(ConventionsTest, TheTimeColumnCyclesThroughItsModes) {
  UseTimeZone("UTC");
  Start();
  Feed({Request("a", 1700000000, 0), Request("b", 1700000001, 500000000), Request("c", 1700000004, 0)});
  struct Mode {
    const char* header;
    const char* first;
    const char* second;
    const char* third;
  };
  const Mode modes[] = {
      {"TIME", "22:13:20.000", "22:13:21.500", "22:13:24.000"},
      {"TIME +FIRST", "+0.000000", "+1.500000", "+4.000000"},
      {"TIME +PREV", "+0.000000", "+1.500000", "+2.500000"},
      {"TIME", "22:13:20.000", "22:13:21.500", "22:13:24.000"},
  };
  for (size_t i = 0; i < std::size(modes); ++i) {
    SCOPED_TRACE(modes[i].header);
    if (i > 0) Type("t");
    const ui::Canvas c = Screen();
    const auto header = ui::test::find(c, modes[i].header);
    ASSERT_TRUE(header);
    for (const char* cell : {modes[i].first, modes[i].second, modes[i].third}) {
      const auto at = ui::test::find(c, cell);
      ASSERT_TRUE(at) << cell;
      EXPECT_EQ(at->x, header->x) << cell << " sits under the header";
    }
  }
}

// display.columns and display.timestamp_format: the columns named, in their
// order, an attribute among them; the time in the layout given.
TEST_F(ConventionsTest, ColumnsAndTimeLayoutComeFromTheDisplaySettings) {
  UseTimeZone("UTC");
  DisplayOptions display;
  display.columns = {{PacketColumn::Kind::User, ""},
                     {PacketColumn::Kind::Attribute, "Calling-Station-Id"},
                     {PacketColumn::Kind::Time, ""}};
  display.timestamp_layout = "2006-01-02 15:04:05";
  UseDisplay(display);
  Start();
  Feed({Message(1, 1).User("alice").Calling("02-00-00-00-00-01").AtUnix(1700000000).Build()});
  const ui::Canvas c = Screen();
  const auto user = ui::test::find(c, "USER");
  const auto calling = ui::test::find(c, "Calling-Station-Id");
  const auto time = ui::test::find(c, "TIME");
  ASSERT_TRUE(user && calling && time);
  EXPECT_EQ(user->y, calling->y);
  EXPECT_LT(user->x, calling->x);
  EXPECT_LT(calling->x, time->x);
  EXPECT_FALSE(ui::test::find(c, "RESULT")) << "columns not named are not shown";
  const auto row = ui::test::find(c, "alice");
  ASSERT_TRUE(row);
  const std::string line = ui::test::row(c, row->y);
  EXPECT_NE(line.find("02-00-00-00-00-01"), std::string::npos) << line;
  EXPECT_NE(line.find("2023-11-14 22:13:20"), std::string::npos) << line;
}

// A click selects the row under it; the wheel scrolls the list, leaving the
// selection, and the detail pane.
TEST_F(ConventionsTest, ClicksSelectRowsAndTheWheelScrolls) {
  UseScreenSize(100, 24);
  Start();
  std::vector<radius::PacketRef> packets;
  for (int i = 1; i <= 30; ++i) {
    Message m(1, 1);
    m.User("user" + std::to_string(i)).NAS("10.0.0.1").From("10.0.0.1");
    for (int r = 0; r < 12; ++r) m.Reply("line " + std::to_string(r));
    packets.push_back(m.Build());
  }
  Feed(packets);
  const int line = LineOf("user4 ");
  ASSERT_GT(line, 0);
  screen_->Click({ui::Mouse::Button::Left, 30, line});
  EXPECT_EQ(Selected(), "user4");

  // Three rows a notch; the selection stays where it is.
  const int first_line = LineOf("user1 ");
  screen_->Click({ui::Mouse::Button::WheelDown, 30, first_line});
  screen_->Click({ui::Mouse::Button::WheelDown, 30, first_line});
  EXPECT_EQ(LineOf("user7 "), first_line);
  EXPECT_EQ(Selected(), "user4");

  // The detail pane, twelve lines longer than it is high, scrolls too.
  const int detail_top = LineOf("Packet Detail");
  ASSERT_GT(detail_top, 0);
  const int reply_line = LineOf("line 0");
  ASSERT_GT(reply_line, detail_top);
  screen_->Click({ui::Mouse::Button::WheelDown, 10, detail_top + 2});
  EXPECT_EQ(LineOf("line 3"), reply_line);

  // Down to the end of the list with the wheel, and a click there; in tail
  // mode the wheel stops the following.
  for (int i = 0; i < 10; ++i) screen_->Click({ui::Mouse::Button::WheelDown, 30, first_line});
  const int last = LineOf("user30");
  ASSERT_GT(last, 0);
  screen_->Click({ui::Mouse::Button::Left, 30, last});
  EXPECT_EQ(Selected(), "user30");
  Press(KeyCode::End);
  EXPECT_NE(Status().find("TAIL"), std::string::npos) << Status();
  screen_->Click({ui::Mouse::Button::WheelUp, 30, first_line});
  EXPECT_EQ(Status().find("TAIL"), std::string::npos) << Status();
  Users("user", 31, 31);
  EXPECT_EQ(Selected(), "user30");
}

// A click gives the keyboard to what it lands on: the packet table (from the
// filter input), the detail pane, the table again.
TEST_F(ConventionsTest, AClickMovesTheKeyboardFocus) {
  Start();
  Users("user", 1, 3);
  Press(KeyCode::F2);
  auto focus = [&] {
    std::shared_ptr<ui::Widget> widget;
    OnUi([&] { widget = app_->Application().GetFocus(); });
    return widget;
  };
  ASSERT_EQ(focus(), app_->FilterInput());
  screen_->Click({ui::Mouse::Button::Left, 30, LineOf("user2 ")});
  EXPECT_EQ(focus(), app_->PacketTable());
  EXPECT_EQ(Selected(), "user2");
  screen_->Click({ui::Mouse::Button::Left, 30, LineOf("Packet Detail") + 2});
  EXPECT_EQ(focus(), app_->DetailView());
  screen_->Click({ui::Mouse::Button::Left, 30, LineOf("user3 ")});
  EXPECT_EQ(focus(), app_->PacketTable());
  EXPECT_EQ(Selected(), "user3");
}

TEST_F(ConventionsTest, WithTheMouseOffClicksDoNothing) {
  DisplayOptions display;
  display.mouse = false;
  UseDisplay(display);
  Start();
  Users("user", 1, 5);
  const int line = LineOf("user3 ");
  ASSERT_GT(line, 0);
  screen_->Click({ui::Mouse::Button::Left, 30, line});
  EXPECT_EQ(Selected(), "user1");
}

}  // namespace
}  // namespace vexlon::tui
