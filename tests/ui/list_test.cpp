#include "ui/list.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui_test_util.hpp"

namespace vexlon::ui {
namespace {

using test::column_of;
using test::render;
using test::row;

constexpr Color kDarkCyan = Color::rgb(0x008b8b);

// Twelve items: shortcuts 1-9 for the first nine, none for the rest.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list->set_border(true);
    list->set_title(" Presets ");
    list->set_highlight_full_line(true);
    list->set_selected_background_color(kDarkCyan);
    for (int i = 0; i < 12; ++i) {
      char32_t shortcut = i < 9 ? static_cast<char32_t>(U'1' + i) : 0;
      list->add_item("[yellow]item " + std::to_string(i), "[gray]about " + std::to_string(i), shortcut,
                     [this, i] { applied.push_back(i); });
    }
    list->set_selected_func([this](int i) { selected.push_back(i); });
    list->set_done_func([this] { ++done; });
  }

  std::shared_ptr<List> list = std::make_shared<List>();
  std::vector<int> applied;
  std::vector<int> selected;
  int done = 0;
};

TEST_F(ListTest, MainAndSecondaryLinesWithShortcuts) {
  Canvas c = render(*list, 30, 30);
  EXPECT_EQ(row(c, 1), "│(1) item 0                  │");
  EXPECT_EQ(row(c, 2), "│    about 0                 │");
  EXPECT_EQ(row(c, 17), "│(9) item 8                  │");
  EXPECT_EQ(row(c, 19), "│    item 9                  │") << "no shortcut after the ninth";
  EXPECT_EQ(c.at(column_of(c, 2, "about"), 2).style.fg, colors::gray);
}

TEST_F(ListTest, SelectedMainLineOnDarkCyanAcrossTheWidthKeepingItsColours) {
  Canvas c = render(*list, 30, 30);
  for (int x = 1; x < 29; ++x) EXPECT_EQ(c.at(x, 1).style.bg, kDarkCyan) << x;
  EXPECT_EQ(c.at(column_of(c, 1, "item"), 1).style.fg, colors::yellow);
  EXPECT_NE(c.at(5, 2).style.bg, kDarkCyan) << "the secondary line is not highlighted";
  EXPECT_NE(c.at(5, 3).style.bg, kDarkCyan);
}

struct ListKeyCase {
  std::vector<Key> keys;
  int current;
};

TEST_F(ListTest, MovementKeys) {
  const std::vector<ListKeyCase> cases = {
      {{KeyCode::Down}, 1},
      {{KeyCode::Up}, 11},                 // wraps to the last
      {{KeyCode::End, KeyCode::Down}, 0},  // and back to the first
      {{KeyCode::Down, KeyCode::Down, KeyCode::Backtab}, 1},
      {{KeyCode::PageDown}, 5},  // a 10-row view holds 5 two-line items (inside the border)
      {{KeyCode::End, KeyCode::Home}, 0},
      {{KeyCode::End, KeyCode::PageUp}, 6},
  };
  render(*list, 30, 12);
  for (const auto& c : cases) {
    list->set_current_item(0);
    for (const Key& k : c.keys) EXPECT_TRUE(list->handle_key(k));
    EXPECT_EQ(list->current_item(), c.current) << c.keys.front().name();
  }
  EXPECT_TRUE(applied.empty());
}

TEST_F(ListTest, ChoosingRunsTheItemsAction) {
  EXPECT_TRUE(list->handle_key(Key::character('3')));
  EXPECT_EQ(list->current_item(), 2);
  list->handle_key(KeyCode::Down);
  list->handle_key(KeyCode::Enter);
  list->handle_key(Key::character(' '));
  EXPECT_EQ(applied, (std::vector<int>{2, 3, 3}));
  EXPECT_EQ(selected, applied);
  EXPECT_FALSE(list->handle_key(Key::character('x')));
  EXPECT_FALSE(list->handle_key(Key::character('0')));
  EXPECT_EQ(applied.size(), 3u);
}

TEST_F(ListTest, EscapeIsDone) {
  EXPECT_TRUE(list->handle_key(KeyCode::Escape));
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(applied.empty());
}

TEST_F(ListTest, SelectionStaysInView) {
  list->handle_key(KeyCode::End);
  Canvas c = render(*list, 30, 8);
  EXPECT_EQ(row(c, 5), "│    item 11                 │");
  EXPECT_EQ(c.at(5, 5).style.bg, kDarkCyan);
}

TEST(List, EmptyListShowsItsFrameAndIgnoresKeys) {
  List list;
  list.set_border(true);
  int done = 0;
  list.set_done_func([&] { ++done; });
  Canvas c = render(list, 10, 3);
  EXPECT_EQ(row(c, 1), "│        │");
  EXPECT_FALSE(list.handle_key(KeyCode::Enter));
  EXPECT_TRUE(list.handle_key(KeyCode::Escape));
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace vexlon::ui
