/*
 * Tests List drawing, keys and mouse on a twelve-item bordered list built by the fixture. Item
 * actions, the selected callback and the done callback each record into a fixture field, so every
 * test can check which of them ran. Each item takes two rows, a main line and a secondary line,
 * inside a one-row border.
 */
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

// Set as the selected background, so the tests find highlighted cells by this colour.
constexpr Color kDarkCyan = Color::Rgb(0x008b8b);

// Twelve items: shortcuts 1-9 for the first nine, none for the rest.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_->SetBorder(true);
    list_->SetTitle(" Presets ");
    list_->SetHighlightFullLine(true);
    list_->SetMarkup(true);
    list_->SetSelectedBackgroundColor(kDarkCyan);
    for (int i = 0; i < 12; ++i) {
      // A shortcut of 0 means none; items 9 to 11 get it and show no "(n)" prefix.
      char32_t shortcut = i < 9 ? U'1' + static_cast<char32_t>(i) : 0;
      // Each action records its index in applied_, which tells applying an item apart from the
      // selected_ callback.
      list_->AddItem("[yellow]item " + std::to_string(i), "[gray]about " + std::to_string(i), shortcut,
                     [this, i] { applied_.push_back(i); });
    }
    list_->SetSelectedFunc([this](int i) { selected_.push_back(i); });
    list_->SetDoneFunc([this] { ++done_; });
  }

  std::shared_ptr<List> list_ = std::make_shared<List>();
  std::vector<int> applied_;
  std::vector<int> selected_;
  int done_ = 0;
};

TEST_F(ListTest, MainAndSecondaryLinesWithShortcuts) {
  Canvas c = render(*list_, 30, 30);
  // Row 0 is the border, so item i's main line is at row 1 + 2i and its secondary line at 2 + 2i.
  // That puts item 8 on row 17 and item 9 on row 19.
  EXPECT_EQ(row(c, 1), "│(1) item 0                  │");
  EXPECT_EQ(row(c, 2), "│    about 0                 │");
  EXPECT_EQ(row(c, 17), "│(9) item 8                  │");
  EXPECT_EQ(row(c, 19), "│    item 9                  │") << "no shortcut after the ninth";
  EXPECT_EQ(c.At(column_of(c, 2, "about"), 2).style.fg, colors::kGray);
}

TEST_F(ListTest, SelectedMainLineOnDarkCyanAcrossTheWidthKeepingItsColours) {
  Canvas c = render(*list_, 30, 30);
  // Columns 1 to 28 are the inside of a 30-wide bordered canvas, and the full-line highlight
  // covers all of them.
  for (int x = 1; x < 29; ++x) EXPECT_EQ(c.At(x, 1).style.bg, kDarkCyan) << x;
  EXPECT_EQ(c.At(column_of(c, 1, "item"), 1).style.fg, colors::kYellow);
  EXPECT_NE(c.At(5, 2).style.bg, kDarkCyan) << "the secondary line is not highlighted";
  EXPECT_NE(c.At(5, 3).style.bg, kDarkCyan);
}

struct ListKeyCase {
  std::vector<Key> keys;
  int current;
};

TEST_F(ListTest, MovementKeys) {
  // Twelve rows minus two border rows leaves 10, which hold five items. PageDown from 0 lands on
  // 5, and PageUp from End (11) goes back to 6.
  const std::vector<ListKeyCase> cases = {
      {{KeyCode::Down}, 1},
      {{KeyCode::Up}, 11},                 // wraps to the last
      {{KeyCode::End, KeyCode::Down}, 0},  // and back to the first
      {{KeyCode::Down, KeyCode::Down, KeyCode::Backtab}, 1},
      {{KeyCode::PageDown}, 5},  // a 10-row view holds 5 two-line items (inside the border)
      {{KeyCode::End, KeyCode::Home}, 0},
      {{KeyCode::End, KeyCode::PageUp}, 6},
  };
  // Rendered once at 12 rows, so paging has a view height to move by.
  render(*list_, 30, 12);
  for (const auto& c : cases) {
    list_->SetCurrentItem(0);
    for (const Key& k : c.keys) EXPECT_TRUE(list_->HandleKey(k));
    EXPECT_EQ(list_->CurrentItem(), c.current) << c.keys.front().Name();
  }
  EXPECT_TRUE(applied_.empty());
}

TEST_F(ListTest, ChoosingRunsTheItemsAction) {
  // '3' is item 2's shortcut: it makes item 2 current and also applies it.
  EXPECT_TRUE(list_->HandleKey(Key::Character('3')));
  EXPECT_EQ(list_->CurrentItem(), 2);
  list_->HandleKey(KeyCode::Down);
  list_->HandleKey(KeyCode::Enter);
  list_->HandleKey(Key::Character(' '));
  // Enter and space both apply the current item, 3, so it is recorded twice.
  EXPECT_EQ(applied_, (std::vector<int>{2, 3, 3}));
  EXPECT_EQ(selected_, applied_);
  EXPECT_FALSE(list_->HandleKey(Key::Character('x')));
  // Shortcuts start at '1', so '0' matches no item.
  EXPECT_FALSE(list_->HandleKey(Key::Character('0')));
  EXPECT_EQ(applied_.size(), 3u);
}

TEST_F(ListTest, EscapeIsDone) {
  EXPECT_TRUE(list_->HandleKey(KeyCode::Escape));
  EXPECT_EQ(done_, 1);
  EXPECT_TRUE(applied_.empty());
}

TEST_F(ListTest, SelectionStaysInView) {
  list_->HandleKey(KeyCode::End);
  // Height 8 leaves six rows, three items. End put item 11 last in view, so its main line is row
  // 5.
  Canvas c = render(*list_, 30, 8);
  EXPECT_EQ(row(c, 5), "│    item 11                 │");
  EXPECT_EQ(c.At(5, 5).style.bg, kDarkCyan);
}

TEST(List, EmptyListShowsItsFrameAndIgnoresKeys) {
  List list;
  list.SetBorder(true);
  int done = 0;
  list.SetDoneFunc([&] { ++done; });
  Canvas c = render(list, 10, 3);
  EXPECT_EQ(row(c, 1), "│        │");
  EXPECT_FALSE(list.HandleKey(KeyCode::Enter));
  EXPECT_TRUE(list.HandleKey(KeyCode::Escape));
  EXPECT_EQ(done, 1);
}

// A click makes the item under it current (either of its lines, scrolled or
// not) without applying it; the wheel moves one item; the border and the
// space below the items take no click.
TEST_F(ListTest, ClicksPickTheItemUnderThemAndTheWheelMoves) {
  // Rows 0 and 9 are the border, and rows 1 to 8 hold items 0 to 3.
  render(*list_, 30, 10);  // four items of two lines in view
  struct Step {
    Mouse::Button button;
    int y;
    bool handled;
    int current;
  };
  // y=3 is item 1's main line (1 + 2*1) and y=6 is item 2's secondary line (2 + 2*2). Each wheel
  // notch moves one item.
  const Step steps[] = {
      {Mouse::Button::Left, 3, true, 1},   // item 1's main line
      {Mouse::Button::Left, 6, true, 2},   // item 2's secondary line
      {Mouse::Button::Left, 0, false, 2},  // the top border
      {Mouse::Button::Left, 9, false, 2},  // the bottom one
      {Mouse::Button::WheelDown, 5, true, 3}, {Mouse::Button::WheelUp, 5, true, 2},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(list_->HandleMouse({step.button, 5, step.y}), step.handled) << step.y;
    EXPECT_EQ(list_->CurrentItem(), step.current) << step.y;
    // Redrawn after each step so the next click is mapped against the current view.
    render(*list_, 30, 10);
  }
  list_->SetCurrentItem(11);
  render(*list_, 30, 10);  // items 8 to 11 in view
  // With items 8 to 11 in view, row 1 is item 8's main line.
  EXPECT_TRUE(list_->HandleMouse({Mouse::Button::Left, 5, 1}));
  EXPECT_EQ(list_->CurrentItem(), 8);
  EXPECT_TRUE(applied_.empty()) << "a click picks, Enter applies";
}

}  // namespace
}  // namespace vexlon::ui
