#include "ui/input_field.hpp"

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

class InputFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input->set_label(" Filter: ");
    input->set_label_color(colors::white);
    input->set_field_background_color(Color::rgb(0x2f4f4f));
    input->set_field_text_color(colors::white);
    input->set_changed_func([this](const std::string& t) { changes.push_back(t); });
    input->set_done_func([this](Key k) { done.push_back(k); });
  }
  void type(const std::string& text) {
    for (size_t i = 0; i < text.size();)
      input->handle_key(Key::character(static_cast<char32_t>(util::DecodeUTF8(text, i))));
  }

  std::shared_ptr<InputField> input = std::make_shared<InputField>();
  std::vector<std::string> changes;
  std::vector<Key> done;
};

TEST_F(InputFieldTest, TypingReportsTheWholeTextAfterEveryKey) {
  type("ab c");
  EXPECT_EQ(input->text(), "ab c");
  EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab", "ab ", "ab c"}));
  EXPECT_TRUE(done.empty());
}

struct EditCase {
  const char* name;
  std::string start;
  std::vector<Key> keys;
  std::string text;
  size_t cursor;
};

TEST_F(InputFieldTest, EditingKeys) {
  const std::vector<EditCase> cases = {
      {"Backspace", "abc", {KeyCode::Backspace}, "ab", 2},
      {"BackspaceWholeCharacter", "café", {KeyCode::Backspace}, "caf", 3},
      {"BackspaceWideCharacter", "a宽", {KeyCode::Backspace}, "a", 1},
      {"LeftThenInsert", "ac", {KeyCode::Left, Key::character('b')}, "abc", 2},
      {"LeftOverMultibyte", "é", {KeyCode::Left, Key::character('x')}, "xé", 1},
      {"HomeDelete", "abc", {KeyCode::Home, KeyCode::Delete}, "bc", 0},
      {"EndAfterHome", "abc", {KeyCode::Home, KeyCode::End, Key::character('d')}, "abcd", 4},
      {"RightStopsAtEnd", "ab", {KeyCode::Right, Key::character('c')}, "abc", 3},
      {"CtrlUKillsBeforeCursor", "abc def", {KeyCode::Left, Key::ctrl('u')}, "f", 0},
      {"CtrlKKillsAfterCursor", "abc def", {KeyCode::Home, KeyCode::Right, Key::ctrl('k')}, "a", 1},
      {"CtrlWDeletesWord", "User-Name == x", {Key::ctrl('w')}, "User-Name == ", 13},
      {"CtrlAThenCtrlE", "ab", {Key::ctrl('a'), Key::character('>'), Key::ctrl('e'), Key::character('<')}, ">ab<", 4},
      {"BackspaceAtStart", "ab", {KeyCode::Home, KeyCode::Backspace}, "ab", 0},
      {"InvalidByteIsOneCharacter", "a\xff", {KeyCode::Backspace}, "a", 1},
      {"AltCharacterNotTyped", "", {Key::character('x', true)}, "", 0},
  };
  for (const auto& c : cases) {
    input->set_text(c.start);
    for (const Key& k : c.keys) input->handle_key(k);
    EXPECT_EQ(input->text(), c.text) << c.name;
    EXPECT_EQ(input->cursor(), c.cursor) << c.name;
  }
}

TEST_F(InputFieldTest, FinishingKeysGoToTheDoneCallback) {
  input->set_text("x");
  changes.clear();
  for (Key k : {Key(KeyCode::Enter), Key(KeyCode::Escape), Key(KeyCode::Tab), Key(KeyCode::Backtab)}) {
    EXPECT_TRUE(input->handle_key(k));
  }
  EXPECT_EQ(done, (std::vector<Key>{KeyCode::Enter, KeyCode::Escape, KeyCode::Tab, KeyCode::Backtab}));
  EXPECT_TRUE(changes.empty());
  EXPECT_FALSE(input->handle_key(KeyCode::Up));
  EXPECT_FALSE(input->handle_key(KeyCode::F2));
}

TEST_F(InputFieldTest, SetTextReportsTheChangeAndMovesTheCursorToTheEnd) {
  input->set_text("NAS-IP-Address");
  EXPECT_EQ(changes, std::vector<std::string>{"NAS-IP-Address"});
  EXPECT_EQ(input->cursor(), 14u);
}

TEST_F(InputFieldTest, DrawsLabelAndFieldInTheirColours) {
  input->set_background_color(colors::black);
  input->set_text("abc");
  Canvas c = render(*input, 30, 1);
  EXPECT_EQ(row(c, 0), " Filter: abc");
  EXPECT_EQ(c.at(1, 0).style, (Style{colors::white, colors::black, AttrNone}));
  for (int x = 9; x < 30; ++x) EXPECT_EQ(c.at(x, 0).style, (Style{colors::white, Color::rgb(0x2f4f4f), AttrNone})) << x;
  input->set_field_text_color(colors::green);
  EXPECT_EQ(render(*input, 30, 1).at(9, 0).style.fg, colors::green);
}

TEST_F(InputFieldTest, CursorShownOnlyWithFocus) {
  input->set_text("ab");
  EXPECT_FALSE(render(*input, 30, 1).cursor().has_value());
  input->set_has_focus(true);
  EXPECT_EQ(render(*input, 30, 1).cursor(), (Point{11, 0}));
  input->handle_key(KeyCode::Home);
  EXPECT_EQ(render(*input, 30, 1).cursor(), (Point{9, 0}));
}

TEST_F(InputFieldTest, LongTextScrollsToKeepTheCursorInView) {
  input->set_has_focus(true);
  input->set_field_width(10);
  input->set_text("0123456789abcdefghij");
  Canvas c = render(*input, 40, 1);
  EXPECT_EQ(row(c, 0), " Filter: bcdefghij");
  EXPECT_EQ(c.cursor(), (Point{18, 0}));
  EXPECT_EQ(c.at(19, 0).style.bg, Color()) << "the field is 10 columns wide";
  input->handle_key(KeyCode::Home);
  c = render(*input, 40, 1);
  EXPECT_EQ(row(c, 0), " Filter: 0123456789");
  EXPECT_EQ(c.cursor(), (Point{9, 0}));
}

TEST_F(InputFieldTest, ControlCharactersInTextAreShownVisibly) {
  input->set_text("a\x1b]0;x\x07");
  EXPECT_EQ(row(render(*input, 40, 1), 0), " Filter: a\\x1b]0;x\\a");
}

}  // namespace
}  // namespace vexlon::ui
