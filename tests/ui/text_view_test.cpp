/*
 * Checks the text view by drawing it into a canvas with the shared test helpers and comparing rows
 * and cell styles. The cases cover wrapping, markup colours across lines, borders and titles, and
 * scrolling by keys and wheel. They also check clamping of the scroll offset, and how the offset
 * survives new text. Scroll tests render once before scrolling, because the offset limits depend
 * on the height drawn.
 */
#include "ui/text_view.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui_test_util.hpp"

namespace vexlon::ui {
namespace {

using test::render;
using test::row;
using test::rows;

// Markup is switched on or off before the text is set; the view starts with the default scroll
// position.
std::shared_ptr<TextView> View(std::string text, bool markup = false) {
  auto v = std::make_shared<TextView>();
  v->SetMarkup(markup);
  v->SetText(std::move(text));
  return v;
}

struct WrapCase {
  const char* name;
  std::string text;
  int width;
  bool wrap;
  std::vector<std::string> shown;
};

class TextViewWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextViewWrapTest, BreaksLinesAtTheEdge) {
  const WrapCase& c = GetParam();
  auto v = View(c.text);
  v->SetWrap(c.wrap);
  // One row more than expected is drawn, and a blank row is appended to the expectation, so the
  // test also proves nothing appears below the wrapped text.
  Canvas canvas = render(*v, c.width, static_cast<int>(c.shown.size()) + 1);
  std::vector<std::string> expected = c.shown;
  expected.push_back("");
  EXPECT_EQ(rows(canvas), expected);
}

// In WideCharacterMovesWhole, "ab宽" fills 4 of 5 columns, and the next wide character needs two,
// so it moves whole to the next line. A tab and an escape byte show as the visible "\t" and
// "\x1b".
INSTANTIATE_TEST_SUITE_P(
    Lines, TextViewWrapTest,
    ::testing::Values(WrapCase{"AtAnyCharacter", "abcdefghijklmnop", 10, true, {"abcdefghij", "klmnop"}},
                      WrapCase{"NotAtWords", "hello world foo", 8, true, {"hello wo", "rld foo"}},
                      WrapCase{"WideCharacterMovesWhole", "ab宽宽宽", 5, true, {"ab宽", "宽宽"}},
                      WrapCase{"LineEndsKept", "one\ntwo\n\nfour", 10, true, {"one", "two", "", "four"}},
                      WrapCase{"FinalLineEndOpensNoLine", "one\ntwo\n", 10, true, {"one", "two"}},
                      WrapCase{"WrapOffCuts", "abcdefghijklmnop\nxy", 10, false, {"abcdefghij", "xy"}},
                      WrapCase{"ControlCharactersVisible", "a\tb\x1b", 20, true, {"a\\tb\\x1b"}}),
    [](const auto& test_info) { return test_info.param.name; });

TEST(TextView, MarkupColoursCarryAcrossLines) {
  // Yellow set on the first line still applies after the line break, and [::b] adds bold while
  // keeping yellow.
  auto v = View("[yellow]a\nb[::b]c", true);
  Canvas c = render(*v, 5, 2);
  EXPECT_EQ(row(c, 0), "a");
  EXPECT_EQ(c.At(0, 1).style.fg, colors::kYellow);
  EXPECT_EQ(c.At(1, 1).style, (Style{colors::kYellow, Color(), AttrBold}));
}

TEST(TextView, MarkupOffShowsBracketsAsWritten) {
  auto v = View("[yellow]a", false);
  EXPECT_EQ(row(render(*v, 20, 1), 0), "[yellow]a");
}

TEST(TextView, BorderTitleAndColours) {
  auto v = View("[aqua]inside", true);
  v->SetBorder(true);
  v->SetBorderColor(colors::kGray);
  v->SetTitle(" Packet Detail ");
  v->SetTitleColor(colors::kWhite);
  v->SetBackgroundColor(colors::kNavy);
  // Of the 21 columns, 19 lie inside the border, and the 15-character title leaves 4, so two
  // dashes go on each side. Column 4 is the title's first letter.
  Canvas c = render(*v, 21, 4);
  EXPECT_EQ(rows(c), (std::vector<std::string>{"┌── Packet Detail ──┐", "│inside             │",
                                               "│                   │", "└───────────────────┘"}));
  EXPECT_EQ(c.At(0, 0).style, (Style{colors::kGray, colors::kNavy, AttrNone}));
  EXPECT_EQ(c.At(4, 0).style.fg, colors::kWhite);
  EXPECT_EQ(c.At(1, 1).style, (Style{colors::kAqua, colors::kNavy, AttrNone}));
  EXPECT_EQ(c.At(10, 2).style.bg, colors::kNavy) << "the background fills the whole view";
}

TEST(TextView, TitleIsPlainText) {
  auto v = View("");
  v->SetBorder(true);
  v->SetTitle("[red]x\x1b");
  // The title is drawn literally with its escape made visible: 10 characters in 18 inner columns,
  // with four dashes on each side.
  EXPECT_EQ(row(render(*v, 20, 3), 0), "┌────[red]x\\x1b────┐");
}

TEST(TextView, ScrollKeys) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  auto v = View(text);
  render(*v, 10, 10);
  struct Step {
    Key key;
    int offset;
  };
  // The 30 lines end in a line break that opens no line, so in a 10-row view the offset runs from
  // 0 to 20. PageDown moves by 10 and clamps at 20, Up at 0 stays at 0, and PageUp from 20 gives
  // 10.
  const std::vector<Step> steps = {{KeyCode::Down, 1},  {KeyCode::PageDown, 11}, {KeyCode::PageDown, 20},
                                   {KeyCode::Down, 20}, {KeyCode::Up, 19},       {KeyCode::Home, 0},
                                   {KeyCode::Up, 0},    {KeyCode::End, 20},      {KeyCode::PageUp, 10}};
  for (const auto& s : steps) {
    EXPECT_TRUE(v->HandleKey(s.key));
    EXPECT_EQ(v->ScrollOffset(), s.offset) << s.key.Name();
  }
  EXPECT_EQ(row(render(*v, 10, 10), 0), "line 11");
  EXPECT_FALSE(v->HandleKey(Key::Character('x')));
  v->SetScrollable(false);
  EXPECT_FALSE(v->HandleKey(KeyCode::Down));
}

// The wheel scrolls three lines a notch, within the text; a click, or any
// report at a view that does not scroll, is left to the widgets around it.
TEST(TextView, TheWheelScrolls) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  auto v = View(text);
  render(*v, 10, 10);
  // One notch moves 3 lines, to offset 3. Ten more notches would reach 33 but clamp at 20, and one
  // WheelUp gives 17.
  EXPECT_TRUE(v->HandleMouse({Mouse::Button::WheelDown, 1, 1}));
  EXPECT_EQ(v->ScrollOffset(), 3);
  EXPECT_EQ(row(render(*v, 10, 10), 0), "line 4");
  for (int i = 0; i < 10; ++i) v->HandleMouse({Mouse::Button::WheelDown, 1, 1});
  EXPECT_EQ(v->ScrollOffset(), 20);
  EXPECT_TRUE(v->HandleMouse({Mouse::Button::WheelUp, 1, 1}));
  EXPECT_EQ(v->ScrollOffset(), 17);
  EXPECT_FALSE(v->HandleMouse({Mouse::Button::Left, 1, 1}));
  v->SetScrollable(false);
  EXPECT_FALSE(v->HandleMouse({Mouse::Button::WheelDown, 1, 1}));
  EXPECT_EQ(v->ScrollOffset(), 17);
}

TEST(TextView, ScrollToEndShowsTheLastLines) {
  auto v = View("1\n2\n3\n4\n5");
  v->ScrollToEnd();
  EXPECT_EQ(rows(render(*v, 3, 2)), (std::vector<std::string>{"4", "5"}));
  // With 5 lines in 2 rows, the end offset is 3, showing "4" and "5". Two lines then fit entirely,
  // so the offset falls back to 0.
  v->SetText("a\nb");
  EXPECT_EQ(row(render(*v, 3, 2), 0), "a") << "a shorter text pulls the offset back";
}

TEST(TextView, NewTextKeepsTheScrollPosition) {
  auto v = View("1\n2\n3\n4\n5");
  render(*v, 3, 2);
  // Offset 2 is kept when text of the same length replaces the old, so "c" and "d" show.
  v->ScrollTo(2);
  v->SetText("a\nb\nc\nd\ne");
  EXPECT_EQ(rows(render(*v, 3, 2)), (std::vector<std::string>{"c", "d"}));
}

}  // namespace
}  // namespace vexlon::ui
