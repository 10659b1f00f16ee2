/*
 * Checks ParseMarkup, which turns text with bracketed style tags into glyphs drawn on a base
 * style, along with MarkupWidth, StripMarkup and Escape. The tag cases compare runs of text
 * sharing one style. The shown-text cases require control and invisible characters to come out as
 * visible escapes. The Escape tests require escaped text to parse back to exactly itself,
 * including every short string built from tag characters.
 */
#include "ui/markup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui_test_util.hpp"

namespace vexlon::ui {
namespace {

using test::runs;
using test::text_of;
using Runs = std::vector<std::pair<std::string, Style>>;

// White on dark blue, like the status line: "-" must come back to this.
constexpr Style kBase{colors::kWhite, Color::Rgb(0x00008b), AttrNone};

// The base style with only the foreground changed, which is the expected style after a colour-only
// tag.
Style Fg(Color c) { return kBase.WithFg(c); }

struct MarkupCase {
  const char* name;
  std::string markup;
  Runs expected;
};

// Each case's name becomes its test name through the lambda closing the instantiation.
class MarkupTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTest, ParsesIntoStyledRuns) {
  const MarkupCase& c = GetParam();
  EXPECT_EQ(runs(ParseMarkup(c.markup, kBase)), c.expected) << c.markup;
}

// A tag's fields are foreground:background:attributes. An empty field leaves that part as it was,
// and "-" returns it to kBase. Brackets whose contents are not a valid tag stay as text, which
// keeps lists and IPv6 addresses intact. "[" placed before "]" escapes a tag, so "[red[]" shows
// "[red]".
INSTANTIATE_TEST_SUITE_P(
    Tags, MarkupTest,
    ::testing::Values(
        MarkupCase{"Plain", "plain text", {{"plain text", kBase}}},
        MarkupCase{
            "ForegroundOnly", "[yellow]F1[aqua] Help", {{"F1", Fg(colors::kYellow)}, {" Help", Fg(colors::kAqua)}}},
        MarkupCase{"AttributesOnly", "[::b]bold[::-]plain", {{"bold", kBase.WithAttrs(AttrBold)}, {"plain", kBase}}},
        MarkupCase{"ColourAndBold",
                   "[yellow::b]Title[gray::-]rest",
                   {{"Title", Style{colors::kYellow, kBase.bg, AttrBold}}, {"rest", Fg(colors::kGray)}}},
        MarkupCase{"ResetAttributesKeepsColours",
                   "[red::b]a[::-]b",
                   {{"a", Style{colors::kRed, kBase.bg, AttrBold}}, {"b", Fg(colors::kRed)}}},
        MarkupCase{"BackgroundOnly", "[:green]x", {{"x", kBase.WithBg(colors::kGreen)}}},
        MarkupCase{"BothColours", "[red:blue]x", {{"x", Style{colors::kRed, colors::kBlue, AttrNone}}}},
        MarkupCase{"DashResetsForeground", "[red]a[-]b", {{"a", Fg(colors::kRed)}, {"b", kBase}}},
        MarkupCase{"DashResetsBackgroundOnly",
                   "[red:blue]a[:-]b",
                   {{"a", Style{colors::kRed, colors::kBlue, AttrNone}}, {"b", Fg(colors::kRed)}}},
        MarkupCase{"AllEmptyFieldsAreText",
                   "[red:blue:b]a[::]b[:]c",
                   {{"a[::]b[:]c", Style{colors::kRed, colors::kBlue, AttrBold}}}},
        MarkupCase{"AttributeLettersReplace",
                   "[::bu]a[::r]b",
                   {{"a", kBase.WithAttrs(AttrBold | AttrUnderline)}, {"b", kBase.WithAttrs(AttrReverse)}}},
        MarkupCase{"TrueColourName", "[orange]x", {{"x", Fg(Color::Rgb(0xffa500))}}},
        MarkupCase{"HexColour", "[#2F4F4F]x", {{"x", Fg(Color::Rgb(0x2f4f4f))}}},
        MarkupCase{"GreyIsTrueColourGrayIsPalette",
                   "[grey]a[gray]b",
                   {{"a", Fg(Color::Rgb(0x808080))}, {"b", Fg(colors::kGray)}}},
        MarkupCase{"ListIsNotATag",
                   "in [Access-Request, Access-Reject][yellow]!",
                   {{"in [Access-Request, Access-Reject]", kBase}, {"!", Fg(colors::kYellow)}}},
        MarkupCase{"EmptyBracketsAreText", "a[]b", {{"a[]b", kBase}}},
        MarkupCase{"UnknownNameIsText", "[nosuchcolour]x", {{"[nosuchcolour]x", kBase}}},
        MarkupCase{"NamesAreLowerCase", "[RED]x", {{"[RED]x", kBase}}},
        MarkupCase{"FourFieldsAreText", "[red:blue:b:]x", {{"[red:blue:b:]x", kBase}}},
        MarkupCase{"UnknownAttributeIsText", "[::z]x", {{"[::z]x", kBase}}},
        MarkupCase{"BadHexIsText", "[#12345]x", {{"[#12345]x", kBase}}},
        MarkupCase{"UnclosedIsText", "a[red", {{"a[red", kBase}}},
        MarkupCase{"BracketBeforeTag", "[[red]x", {{"[", kBase}, {"x", Fg(colors::kRed)}}},
        MarkupCase{"EscapedTagIsText", "[red[]x", {{"[red]x", kBase}}},
        MarkupCase{"EscapedEmptyBrackets", "[[]", {{"[]", kBase}}},
        MarkupCase{"IPv6AnyIsText", "[::]:1812", {{"[::]:1812", kBase}}}),
    [](const auto& test_info) { return test_info.param.name; });

struct ShownCase {
  const char* name;
  std::string text;
  std::string shown;
};

class ShownTextTest : public ::testing::TestWithParam<ShownCase> {};

// No byte of any text reaches the terminal as a control character.
TEST_P(ShownTextTest, ControlCharactersAreShownVisibly) {
  const ShownCase& c = GetParam();
  auto glyphs = ParseMarkup(c.text, kBase);
  EXPECT_EQ(text_of(glyphs), c.shown);
  for (const Glyph& g : glyphs) {
    // Rules out C0 controls, DEL and C1 controls. Every glyph must also take at least one column,
    // so nothing shown is zero-width.
    EXPECT_FALSE(g.ch < 0x20 || g.ch == 0x7f || (g.ch >= 0x80 && g.ch < 0xa0)) << c.name;
    EXPECT_GE(g.width, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Text, ShownTextTest,
    ::testing::Values(ShownCase{"Escape", "a\x1b[31mb", "a\\x1b[31mb"}, ShownCase{"Tab", "tab\there", "tab\\there"},
                      ShownCase{"NewlineOutsideTextViews", "a\nb", "a\\nb"}, ShownCase{"Bell", "\a", "\\a"},
                      ShownCase{"Delete", "\x7f", "\\x7f"}, ShownCase{"C1Control", "\xc2\x85", "\\u0085"},
                      ShownCase{"InvalidUtf8", "ok\xff\xfe", "ok\\xff\\xfe"},
                      ShownCase{"LineSeparator", "a\u2028b", "a\\u2028b"},
                      ShownCase{"CombiningMarkKept", "e\u0301", "e\u0301"},
                      ShownCase{"TwoMarksKept", "e\u0323\u0302", "e\u0323\u0302"},
                      ShownCase{"MarksPastTwoDropped", "e\u0301\u0302\u0303", "e\u0301\u0302"},
                      ShownCase{"LoneMarkShown", "\u0301", "\\u0301"},
                      ShownCase{"BidiOverrideShown", "\u202eabc", "\\u202eabc"},
                      ShownCase{"BidiIsolateShown", "a\u2066b\u2069", "a\\u2066b\\u2069"},
                      ShownCase{"ArabicLetterMarkShown", "\u061c", "\\u061c"},
                      ShownCase{"ZeroWidthShown", "a\u200bb\ufeff", "a\\u200bb\\ufeff"},
                      ShownCase{"UnassignedShown", "\U000e0080\u0378", "\\U000e0080\\u0378"},
                      ShownCase{"WideKept", "宽字", "宽字"}, ShownCase{"BoxDrawingKept", "│─└", "│─└"}),
    [](const auto& test_info) { return test_info.param.name; });

TEST(MarkupLineBreaks, KeptOnlyWhenAsked) {
  // The third argument keeps a newline as a zero-width kLineBreak glyph instead of escaping it.
  auto kept = ParseMarkup("[yellow]a\nb", kBase, true);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[1].ch, kLineBreak);
  EXPECT_EQ(kept[1].width, 0);
  EXPECT_EQ(kept[2].style.fg, colors::kYellow) << "a tag's colour carries over the line end";
}

TEST(MarkupWidth, CountsColumnsOfShownText) {
  // "F1" is 2 columns, the space 1 and the wide character 2, totalling 5. "[Access-Request]" is no
  // tag, so all 16 columns count. ESC shows as four columns of escaped text.
  EXPECT_EQ(MarkupWidth("[yellow]F1[white] 宽"), 5);
  EXPECT_EQ(MarkupWidth("[Access-Request]"), 16);
  EXPECT_EQ(MarkupWidth("\x1b"), 4);
  // "[x]" names no colour, so it stays in the text.
  EXPECT_EQ(StripMarkup("[yellow]F1[white] Help [x]"), "F1 Help [x]");
}

// Mixes tags, partial and doubled brackets, escapes and a terminal escape sequence.
std::vector<std::string> TrickyTexts() {
  return {"[red]",   "[red[]",    "[[]",   "[]",   "]",
          "[",       "a[b]c[d]",  "[::b]", "[::]", "[yellow::b]x[white::-]",
          "[[red]]", "[red]]",    "[[[",   "x[]]", "\x1b[0m[red]",
          "[-]",     "[#ffffff]", "[:-:]"};
}

TEST(Escape, MakesTextInert) {
  for (const std::string& text : TrickyTexts()) {
    // Escaped text must parse to the same glyphs as the raw text converted with no markup
    // handling.
    EXPECT_EQ(ParseMarkup(Escape(text), kBase), ToGlyphs(text, kBase)) << text;
  }
}

// Every text of up to five characters over an alphabet that can spell tags,
// escaped, shows exactly as itself.
TEST(Escape, MakesEveryShortTextOverTagCharactersInert) {
  // Eight characters covering brackets, colon, the letters of "red", dash and b, enough to spell
  // tags, resets and escapes.
  const std::string alphabet = "[]:red-b";
  // level holds every string of the previous length, starting from the empty one. Each round
  // appends every alphabet character to each of them.
  std::vector<std::string> level{""};
  int checked = 0;
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> next;
    for (const auto& prefix : level) {
      for (char c : alphabet) {
        std::string text = prefix + c;
        // ASSERT stops at the first failure rather than reporting thousands.
        ASSERT_EQ(text_of(ParseMarkup(Escape(text), kBase)), text);
        ++checked;
        next.push_back(std::move(text));
      }
    }
    level = std::move(next);
  }
  // 8 + 8^2 + 8^3 + 8^4 + 8^5 strings, one for each length from 1 to 5.
  EXPECT_EQ(checked, 8 + 64 + 512 + 4096 + 32768);
}

TEST(Escape, LeavesTextWithoutTagsAlone) {
  EXPECT_EQ(Escape("no brackets here"), "no brackets here");
  // Without a closing bracket nothing can be a tag, so "a[b" is left as is. "[red]" gets a "["
  // before its "]".
  EXPECT_EQ(Escape("a[b"), "a[b");
  EXPECT_EQ(Escape("[red]"), "[red[]");
}

}  // namespace
}  // namespace vexlon::ui
