#include "ui/form.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui_test_util.hpp"

namespace vexlon::ui {
namespace {

using test::column_of;
using test::find;
using test::render;
using test::row;

// The shape of an export dialog: a format drop-down, a path input and two buttons.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form->set_border(true);
    form->set_title(" Export ");
    form->set_border_color(colors::aqua);
    form->set_buttons_align(Align::Center);
    form->add_drop_down("Format", {"JSON", "CSV", "Text", "Detail"}, 0,
                        [this](const std::string& text, int index) { picks.push_back(std::to_string(index) + text); });
    form->add_input_field("Path", "/tmp/out", 20);
    form->add_button("Export", [this] { pressed.push_back("Export"); });
    form->add_button("Cancel", [this] { pressed.push_back("Cancel"); });
    form->set_cancel_func([this] { ++cancelled; });
    form->set_has_focus(true);
    picks.clear();
  }
  void keys(std::initializer_list<Key> ks) {
    for (const Key& k : ks) form->handle_key(k);
  }

  std::shared_ptr<Form> form = std::make_shared<Form>();
  std::vector<std::string> picks;
  std::vector<std::string> pressed;
  int cancelled = 0;
};

TEST_F(FormTest, LaysOutAlignedFieldsAndCentredButtons) {
  Canvas c = render(*form, 40, 9);
  EXPECT_EQ(row(c, 0), "┌─────────────── Export ───────────────┐");
  EXPECT_EQ(column_of(c, 2, "Format"), 2);
  EXPECT_EQ(column_of(c, 2, "JSON"), 9);
  EXPECT_EQ(column_of(c, 4, "/tmp/out"), 9) << "fields line up after the longest label";
  // Buttons "Export" and "Cancel", each 10 wide with two blanks between, centred in 36 columns.
  EXPECT_EQ(column_of(c, 6, "Export"), 2 + 7 + 2);
  EXPECT_EQ(column_of(c, 6, "Cancel"), 2 + 7 + 12 + 2);
  EXPECT_EQ(c.at(0, 0).style.fg, colors::aqua);
}

TEST_F(FormTest, TabEnterAndBacktabMoveThroughItemsAndButtons) {
  struct Step {
    Key key;
    int focused;
  };
  const std::vector<Step> steps = {{KeyCode::Tab, 1},     {KeyCode::Enter, 2},   {KeyCode::Tab, 3},
                                   {KeyCode::Right, 0},   {KeyCode::Backtab, 3}, {KeyCode::Left, 2},
                                   {KeyCode::Backtab, 1}, {KeyCode::Backtab, 0}};
  for (const auto& s : steps) {
    form->handle_key(s.key);
    EXPECT_EQ(form->focused_index(), s.focused) << s.key.name();
  }
  EXPECT_TRUE(pressed.empty());
  EXPECT_TRUE(picks.empty());
}

TEST_F(FormTest, DropDownOpensWithEnterAndPicksWithEnter) {
  keys({KeyCode::Enter});
  auto drop = form->drop_down("Format");
  ASSERT_TRUE(drop);
  EXPECT_TRUE(drop->is_open());
  Canvas c = render(*form, 40, 12);
  auto csv = find(c, "CSV");
  ASSERT_TRUE(csv.has_value()) << "the open list lies over the form";
  EXPECT_EQ(csv->y, 4);
  keys({KeyCode::Down, KeyCode::Enter});
  EXPECT_FALSE(drop->is_open());
  EXPECT_EQ(drop->current_option(), (std::pair<int, std::string>{1, "CSV"}));
  EXPECT_EQ(picks, std::vector<std::string>{"1CSV"});
  EXPECT_EQ(form->focused_index(), 0) << "picking keeps the focus on the drop-down";
  EXPECT_EQ(row(render(*form, 40, 12), 4).find("/tmp/out") != std::string::npos, true) << "closed again";
}

TEST_F(FormTest, EscapeClosesAnOpenListFirstThenCancels) {
  keys({KeyCode::Enter, KeyCode::Down, KeyCode::Escape});
  EXPECT_FALSE(form->drop_down("Format")->is_open());
  EXPECT_EQ(form->drop_down("Format")->current_option().second, "JSON");
  EXPECT_EQ(cancelled, 0);
  keys({KeyCode::Escape});
  EXPECT_EQ(cancelled, 1);
  keys({KeyCode::Tab, KeyCode::Escape, KeyCode::Tab, KeyCode::Escape});
  EXPECT_EQ(cancelled, 3) << "from the input and from a button too";
}

TEST_F(FormTest, ButtonsPressWithEnterOrSpace) {
  keys({KeyCode::Tab, KeyCode::Tab, KeyCode::Enter, KeyCode::Tab, Key::character(' ')});
  EXPECT_EQ(pressed, (std::vector<std::string>{"Export", "Cancel"}));
}

TEST_F(FormTest, InputEditsItsText) {
  keys({KeyCode::Tab, KeyCode::Backspace, KeyCode::Backspace, KeyCode::Backspace, Key::character('x')});
  EXPECT_EQ(form->input_field("Path")->text(), "/tmp/x");
  EXPECT_EQ(form->focused_index(), 1);
  Canvas c = render(*form, 40, 9);
  EXPECT_EQ(c.cursor(), (Point{15, 4})) << "the focused input shows the cursor";
}

TEST_F(FormTest, FocusedButtonIsHighlighted) {
  keys({KeyCode::Tab, KeyCode::Tab});
  Canvas c = render(*form, 40, 9);
  int x = column_of(c, 6, "Export");
  int y = column_of(c, 6, "Cancel");
  EXPECT_NE(c.at(x, 6).style, c.at(y, 6).style);
  form->set_has_focus(false);
  c = render(*form, 40, 9);
  EXPECT_EQ(c.at(x, 6).style, c.at(y, 6).style) << "an unfocused form highlights nothing";
}

TEST_F(FormTest, ItemsByLabel) {
  EXPECT_TRUE(form->drop_down("Format"));
  EXPECT_TRUE(form->input_field("Path"));
  EXPECT_FALSE(form->input_field("Format")) << "wrong kind";
  EXPECT_FALSE(form->item_by_label("Nope"));
  EXPECT_EQ(form->item_count(), 2);
  EXPECT_EQ(form->button_count(), 2);
}

}  // namespace
}  // namespace vexlon::ui
