/*
 * Tests a bordered Form built like an export dialog, driven by calling HandleKey directly with no
 * application loop. Focus indices run over the items first, the drop-down as 0 and the input as 1,
 * then the buttons as 2 and 3, wrapping at both ends. Drop-down picks, button presses and cancels
 * are recorded by callbacks into fixture fields, and rendered canvases check layout, the open
 * option list, highlighting and the cursor.
 */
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
    form_->SetBorder(true);
    form_->SetTitle(" Export ");
    form_->SetBorderColor(colors::kAqua);
    form_->SetButtonsAlign(Align::Center);
    form_->AddDropDown("Format", {"JSON", "CSV", "Text", "Detail"}, 0,
                       [this](const std::string& text, int index) { picks_.push_back(std::to_string(index) + text); });
    form_->AddInputField("Path", "/tmp/out", 20);
    form_->AddButton("Export", [this] { pressed_.push_back("Export"); });
    form_->AddButton("Cancel", [this] { pressed_.push_back("Cancel"); });
    form_->SetCancelFunc([this] { ++cancelled_; });
    form_->SetHasFocus(true);
    // Cleared so that only picks made by a test's own keys are seen.
    picks_.clear();
  }
  void Keys(std::initializer_list<Key> ks) {
    // Keys go straight to the form, in order.
    for (const Key& k : ks) form_->HandleKey(k);
  }

  std::shared_ptr<Form> form_ = std::make_shared<Form>();
  std::vector<std::string> picks_;
  std::vector<std::string> pressed_;
  int cancelled_ = 0;
};

TEST_F(FormTest, LaysOutAlignedFieldsAndCentredButtons) {
  Canvas c = render(*form_, 40, 9);
  EXPECT_EQ(row(c, 0), "┌─────────────── Export ───────────────┐");
  // Inside the border and one blank, labels start at column 2; "Format", the longer label, ends at
  // column 7, so fields start at column 9 after one blank.
  EXPECT_EQ(column_of(c, 2, "Format"), 2);
  EXPECT_EQ(column_of(c, 2, "JSON"), 9);
  EXPECT_EQ(column_of(c, 4, "/tmp/out"), 9) << "fields line up after the longest label";
  // Buttons "Export" and "Cancel", each 10 wide with two blanks between, centred in 36 columns.
  EXPECT_EQ(column_of(c, 6, "Export"), 2 + 7 + 2);
  // Trace: the inner area starts at column 2, the buttons take 10 + 2 + 10 = 22 of its 36 columns
  // leaving (36 - 22) / 2 = 7 on the left, and each six-letter label sits two columns into its
  // button; Cancel is one button and gap, 12 columns, further on.
  EXPECT_EQ(column_of(c, 6, "Cancel"), 2 + 7 + 12 + 2);
  // The border is drawn in the border colour.
  EXPECT_EQ(c.At(0, 0).style.fg, colors::kAqua);
}

TEST_F(FormTest, TabEnterAndBacktabMoveThroughItemsAndButtons) {
  struct Step {
    Key key;
    int focused;
  };
  // Trace: Tab moves from the drop-down to the input, Enter in the input moves on to Export, Tab
  // to Cancel, Right wraps to the drop-down, Backtab wraps back to Cancel, then Left and two
  // Backtabs walk down to 0.
  const std::vector<Step> steps = {{KeyCode::Tab, 1},     {KeyCode::Enter, 2},   {KeyCode::Tab, 3},
                                   {KeyCode::Right, 0},   {KeyCode::Backtab, 3}, {KeyCode::Left, 2},
                                   {KeyCode::Backtab, 1}, {KeyCode::Backtab, 0}};
  for (const auto& s : steps) {
    form_->HandleKey(s.key);
    EXPECT_EQ(form_->FocusedIndex(), s.focused) << s.key.Name();
  }
  // Moving focus neither pressed a button nor picked an option, Enter included.
  EXPECT_TRUE(pressed_.empty());
  EXPECT_TRUE(picks_.empty());
}

TEST_F(FormTest, DropDownOpensWithEnterAndPicksWithEnter) {
  Keys({KeyCode::Enter});
  auto drop = form_->DropDownNamed("Format");
  ASSERT_TRUE(drop);
  EXPECT_TRUE(drop->IsOpen());
  Canvas c = render(*form_, 40, 12);
  auto csv = find(c, "CSV");
  ASSERT_TRUE(csv.has_value()) << "the open list lies over the form";
  // CSV is drawn on row 4, the row of the path input, so the open list covers it.
  EXPECT_EQ(csv->y, 4);
  Keys({KeyCode::Down, KeyCode::Enter});
  EXPECT_FALSE(drop->IsOpen());
  EXPECT_EQ(drop->CurrentOption(), (std::pair<int, std::string>{1, "CSV"}));
  EXPECT_EQ(picks_, std::vector<std::string>{"1CSV"});
  EXPECT_EQ(form_->FocusedIndex(), 0) << "picking keeps the focus on the drop-down";
  // After closing, row 4 shows the path input again.
  EXPECT_EQ(row(render(*form_, 40, 12), 4).find("/tmp/out") != std::string::npos, true) << "closed again";
}

TEST_F(FormTest, EscapeClosesAnOpenListFirstThenCancels) {
  // Escape with the list open only closes it: the highlighted CSV is not picked and no cancel is
  // reported.
  Keys({KeyCode::Enter, KeyCode::Down, KeyCode::Escape});
  EXPECT_FALSE(form_->DropDownNamed("Format")->IsOpen());
  EXPECT_EQ(form_->DropDownNamed("Format")->CurrentOption().second, "JSON");
  EXPECT_EQ(cancelled_, 0);
  Keys({KeyCode::Escape});
  EXPECT_EQ(cancelled_, 1);
  // Tab to the input, Escape, Tab to Export, Escape: each Escape reports a cancel.
  Keys({KeyCode::Tab, KeyCode::Escape, KeyCode::Tab, KeyCode::Escape});
  EXPECT_EQ(cancelled_, 3) << "from the input and from a button too";
}

TEST_F(FormTest, ButtonsPressWithEnterOrSpace) {
  // Two Tabs reach Export, pressed with Enter; one more Tab reaches Cancel, pressed with a space.
  Keys({KeyCode::Tab, KeyCode::Tab, KeyCode::Enter, KeyCode::Tab, Key::Character(' ')});
  EXPECT_EQ(pressed_, (std::vector<std::string>{"Export", "Cancel"}));
}

TEST_F(FormTest, InputEditsItsText) {
  // The input's cursor starts at the end of "/tmp/out", so three Backspaces leave "/tmp/" before
  // 'x' is typed.
  Keys({KeyCode::Tab, KeyCode::Backspace, KeyCode::Backspace, KeyCode::Backspace, Key::Character('x')});
  EXPECT_EQ(form_->InputFieldNamed("Path")->Text(), "/tmp/x");
  EXPECT_EQ(form_->FocusedIndex(), 1);
  Canvas c = render(*form_, 40, 9);
  // The field starts at column 9 and "/tmp/x" is six characters, so the cursor is at column 15 on
  // the input's row 4.
  EXPECT_EQ(c.Cursor(), (Point{15, 4})) << "the focused input shows the cursor";
}

TEST_F(FormTest, FocusedButtonIsHighlighted) {
  Keys({KeyCode::Tab, KeyCode::Tab});
  Canvas c = render(*form_, 40, 9);
  int x = column_of(c, 6, "Export");
  int y = column_of(c, 6, "Cancel");
  // The focused Export button is styled differently from Cancel.
  EXPECT_NE(c.At(x, 6).style, c.At(y, 6).style);
  form_->SetHasFocus(false);
  c = render(*form_, 40, 9);
  EXPECT_EQ(c.At(x, 6).style, c.At(y, 6).style) << "an unfocused form highlights nothing";
}

TEST_F(FormTest, ItemsByLabel) {
  EXPECT_TRUE(form_->DropDownNamed("Format"));
  EXPECT_TRUE(form_->InputFieldNamed("Path"));
  EXPECT_FALSE(form_->InputFieldNamed("Format")) << "wrong kind";
  EXPECT_FALSE(form_->ItemByLabel("Nope"));
  // Buttons are counted apart from items.
  EXPECT_EQ(form_->ItemCount(), 2);
  EXPECT_EQ(form_->ButtonCount(), 2);
}

}  // namespace
}  // namespace vexlon::ui
