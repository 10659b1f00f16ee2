/*
 * Tests InputField editing, callbacks and drawing by calling HandleKey and rendering directly. The
 * cursor is a byte offset into the UTF-8 text kept on a character boundary, and editing keys move
 * and delete whole characters, with an invalid byte counting as one. Each change reports the full
 * text to the changed callback, finishing keys go to the done callback, and drawing shows the
 * label, the field in its own colours, a cursor only with focus and a scrolled window onto long
 * text.
 */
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
    // The label " Filter: " is nine columns wide, so the field starts at column 9 in the drawing
    // tests.
    input_->SetLabel(" Filter: ");
    input_->SetLabelColor(colors::kWhite);
    input_->SetFieldBackgroundColor(Color::Rgb(0x2f4f4f));
    input_->SetFieldTextColor(colors::kWhite);
    input_->SetChangedFunc([this](const std::string& t) { changes_.push_back(t); });
    input_->SetDoneFunc([this](Key k) { done_.push_back(k); });
  }
  void Type(const std::string& text) {
    // Feeds one key per code point; DecodeUTF8 has to advance i past the character it returns, or
    // the loop would not end.
    for (size_t i = 0; i < text.size();)
      input_->HandleKey(Key::Character(static_cast<char32_t>(util::DecodeUTF8(text, i))));
  }

  std::shared_ptr<InputField> input_ = std::make_shared<InputField>();
  std::vector<std::string> changes_;
  std::vector<Key> done_;
};

TEST_F(InputFieldTest, TypingReportsTheWholeTextAfterEveryKey) {
  Type("ab c");
  EXPECT_EQ(input_->Text(), "ab c");
  // Each key reports the whole text so far, not just the typed character.
  EXPECT_EQ(changes_, (std::vector<std::string>{"a", "ab", "ab ", "ab c"}));
  EXPECT_TRUE(done_.empty());
}

struct EditCase {
  const char* name;
  std::string start;
  std::vector<Key> keys;
  std::string text;
  // Expected cursor as a byte offset: for "é", Left then 'x' leaves it after the one-byte 'x', at
  // 1.
  size_t cursor;
};

TEST_F(InputFieldTest, EditingKeys) {
  // Trace for Ctrl-U: Left moves from 7 to 6, before 'f', and Ctrl-U removes the six bytes before
  // it, leaving "f" with the cursor at 0; Ctrl-W removes only the word before the cursor and keeps
  // the space.
  const std::vector<EditCase> cases = {
      {"Backspace", "abc", {KeyCode::Backspace}, "ab", 2},
      {"BackspaceWholeCharacter", "café", {KeyCode::Backspace}, "caf", 3},
      {"BackspaceWideCharacter", "a宽", {KeyCode::Backspace}, "a", 1},
      {"LeftThenInsert", "ac", {KeyCode::Left, Key::Character('b')}, "abc", 2},
      {"LeftOverMultibyte", "é", {KeyCode::Left, Key::Character('x')}, "xé", 1},
      {"HomeDelete", "abc", {KeyCode::Home, KeyCode::Delete}, "bc", 0},
      {"EndAfterHome", "abc", {KeyCode::Home, KeyCode::End, Key::Character('d')}, "abcd", 4},
      {"RightStopsAtEnd", "ab", {KeyCode::Right, Key::Character('c')}, "abc", 3},
      {"CtrlUKillsBeforeCursor", "abc def", {KeyCode::Left, Key::Ctrl('u')}, "f", 0},
      {"CtrlKKillsAfterCursor", "abc def", {KeyCode::Home, KeyCode::Right, Key::Ctrl('k')}, "a", 1},
      {"CtrlWDeletesWord", "User-Name == x", {Key::Ctrl('w')}, "User-Name == ", 13},
      {"CtrlAThenCtrlE", "ab", {Key::Ctrl('a'), Key::Character('>'), Key::Ctrl('e'), Key::Character('<')}, ">ab<", 4},
      {"BackspaceAtStart", "ab", {KeyCode::Home, KeyCode::Backspace}, "ab", 0},
      {"InvalidByteIsOneCharacter", "a\xff", {KeyCode::Backspace}, "a", 1},
      {"AltCharacterNotTyped", "", {Key::Character('x', true)}, "", 0},
  };
  for (const auto& c : cases) {
    // SetText replaces the text and puts the cursor at its end before each case's keys.
    input_->SetText(c.start);
    for (const Key& k : c.keys) input_->HandleKey(k);
    EXPECT_EQ(input_->Text(), c.text) << c.name;
    EXPECT_EQ(input_->Cursor(), c.cursor) << c.name;
  }
}

TEST_F(InputFieldTest, FinishingKeysGoToTheDoneCallback) {
  input_->SetText("x");
  changes_.clear();
  // Enter, Escape, Tab and Backtab are handled, go to the done callback and change no text.
  for (Key k : {Key(KeyCode::Enter), Key(KeyCode::Escape), Key(KeyCode::Tab), Key(KeyCode::Backtab)}) {
    EXPECT_TRUE(input_->HandleKey(k));
  }
  EXPECT_EQ(done_, (std::vector<Key>{KeyCode::Enter, KeyCode::Escape, KeyCode::Tab, KeyCode::Backtab}));
  EXPECT_TRUE(changes_.empty());
  // Keys the field does not use return false.
  EXPECT_FALSE(input_->HandleKey(KeyCode::Up));
  EXPECT_FALSE(input_->HandleKey(KeyCode::F2));
}

TEST_F(InputFieldTest, SetTextReportsTheChangeAndMovesTheCursorToTheEnd) {
  input_->SetText("NAS-IP-Address");
  EXPECT_EQ(changes_, std::vector<std::string>{"NAS-IP-Address"});
  // 14 is the byte length of "NAS-IP-Address", its end.
  EXPECT_EQ(input_->Cursor(), 14u);
}

TEST_F(InputFieldTest, SetCursorStaysInsideTheTextOnACharacterBoundary) {
  input_->SetText("né=x");
  const size_t changes = changes_.size();
  struct Case {
    size_t asked, expected;
  } cases[] = {{0, 0}, {1, 1}, {2, 1} /* inside é */, {3, 3}, {5, 5}, {99, 5}};
  for (const auto& c : cases) {
    input_->SetCursor(c.asked);
    EXPECT_EQ(input_->Cursor(), c.expected) << c.asked;
  }
  input_->SetCursor(1);
  Type("a");
  EXPECT_EQ(input_->Text(), "naé=x") << "typing goes in at the cursor";
  // SetCursor moved the cursor several times, but only the typed 'a' was reported.
  EXPECT_EQ(changes_.size(), changes + 1) << "moving the cursor is not a change";
}

TEST_F(InputFieldTest, DrawsLabelAndFieldInTheirColours) {
  input_->SetBackgroundColor(colors::kBlack);
  input_->SetText("abc");
  Canvas c = render(*input_, 30, 1);
  EXPECT_EQ(row(c, 0), " Filter: abc");
  // Label cells use the label colour on the widget background.
  EXPECT_EQ(c.At(1, 0).style, (Style{colors::kWhite, colors::kBlack, AttrNone}));
  // The field fills the rest of the 30 columns in the field colours.
  for (int x = 9; x < 30; ++x)
    EXPECT_EQ(c.At(x, 0).style, (Style{colors::kWhite, Color::Rgb(0x2f4f4f), AttrNone})) << x;
  input_->SetFieldTextColor(colors::kGreen);
  // A new field text colour shows at the next render.
  EXPECT_EQ(render(*input_, 30, 1).At(9, 0).style.fg, colors::kGreen);
}

TEST_F(InputFieldTest, CursorShownOnlyWithFocus) {
  input_->SetText("ab");
  EXPECT_FALSE(render(*input_, 30, 1).Cursor().has_value());
  input_->SetHasFocus(true);
  // After "ab" the cursor is at 9 + 2 = 11; Home moves it to the field start at 9.
  EXPECT_EQ(render(*input_, 30, 1).Cursor(), (Point{11, 0}));
  input_->HandleKey(KeyCode::Home);
  EXPECT_EQ(render(*input_, 30, 1).Cursor(), (Point{9, 0}));
}

TEST_F(InputFieldTest, LongTextScrollsToKeepTheCursorInView) {
  input_->SetHasFocus(true);
  input_->SetFieldWidth(10);
  // 20 characters in a 10-column field with the cursor at the end: the window shows the last nine,
  // bcdefghij, at columns 9 to 17, and the cursor takes column 18.
  input_->SetText("0123456789abcdefghij");
  Canvas c = render(*input_, 40, 1);
  EXPECT_EQ(row(c, 0), " Filter: bcdefghij");
  EXPECT_EQ(c.Cursor(), (Point{18, 0}));
  EXPECT_EQ(c.At(19, 0).style.bg, Color()) << "the field is 10 columns wide";
  input_->HandleKey(KeyCode::Home);
  c = render(*input_, 40, 1);
  // Home scrolls back so the first ten characters fill the field.
  EXPECT_EQ(row(c, 0), " Filter: 0123456789");
  EXPECT_EQ(c.Cursor(), (Point{9, 0}));
}

TEST_F(InputFieldTest, ControlCharactersInTextAreShownVisibly) {
  input_->SetText("a\x1b]0;x\x07");
  // Control bytes are drawn as backslash escapes, as the expected row shows.
  EXPECT_EQ(row(render(*input_, 40, 1), 0), " Filter: a\\x1b]0;x\\a");
}

}  // namespace
}  // namespace vexlon::ui
