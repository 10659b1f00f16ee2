/*
 * Checks the Canvas cell grid and the clipped Region drawing on top of it. A wide character fills
 * two cells, the second marked with width 0, and the writes tested here that would split one blank
 * the leftover half so no half character remains. Regions translate coordinates, clip to their own
 * rectangle and to their parent, and turn control or unprintable input into visible or replacement
 * characters. Combining marks are stored with the cell of their base character and vanish when
 * that cell is overwritten.
 */
#include "ui/canvas.hpp"

#include <gtest/gtest.h>

#include "ui/markup.hpp"
#include "ui_test_util.hpp"

namespace vexlon::ui {
namespace {

using test::row;

// A clip rectangle larger than any canvas here, so Put is never cut by it.
constexpr Rect kAll{0, 0, 100, 100};

TEST(Canvas, WideCharacterTakesTwoCells) {
  Canvas c(6, 1);
  c.Put(1, 0, U'宽', 2, {}, kAll);
  // The second cell is a width-0 continuation that RowText skips, so the six cells read as a
  // blank, the wide character and three blanks.
  EXPECT_EQ(c.At(1, 0).width, 2);
  EXPECT_EQ(c.At(2, 0).width, 0);
  EXPECT_EQ(c.RowText(0), " 宽   ");
}

// One overwrite per case; each starts from the same four-column row.
struct OverwriteCase {
  const char* name;
  int x;            // where a narrow 'x' is written over "a宽b" (宽 at columns 1-2)
  const char* row;  // the row afterwards
};

TEST(Canvas, OverwritingHalfAWideCharacterBlanksTheOtherHalf) {
  for (const auto& c : {OverwriteCase{"left half", 1, "ax b"}, OverwriteCase{"right half", 2, "a xb"},
                        OverwriteCase{"neighbour", 3, "a宽x"}}) {
    Canvas canvas(4, 1);
    canvas.Put(0, 0, U'a', 1, {}, kAll);
    canvas.Put(1, 0, U'宽', 2, {}, kAll);
    canvas.Put(3, 0, U'b', 1, {}, kAll);
    canvas.Put(c.x, 0, U'x', 1, {}, kAll);
    EXPECT_EQ(canvas.RowText(0), c.row) << c.name;
    // In every case width 0 must appear exactly where the cell to the left is wide.
    for (int x = 0; x < 4; ++x) {
      bool continuation = canvas.At(x, 0).width == 0;
      EXPECT_EQ(continuation, x > 0 && canvas.At(x - 1, 0).width == 2) << c.name << " column " << x;
    }
  }
}

TEST(Canvas, WideCharacterOverAnotherWideCharacterRepairsBoth) {
  Canvas c(5, 1);
  c.Put(0, 0, U'宽', 2, {}, kAll);
  c.Put(2, 0, U'字', 2, {}, kAll);
  // Trace: 中 at columns 1 and 2 splits 宽 at 0-1 and 字 at 2-3, so columns 0 and 3 become blanks,
  // giving a blank, 中 and two blanks.
  c.Put(1, 0, U'中', 2, {}, kAll);
  EXPECT_EQ(c.RowText(0), " 中  ");
}

TEST(Canvas, WideCharacterThatWouldStickOutIsABlank) {
  Canvas c(3, 1);
  // Column 2 is the last of three, so a width-2 character has no room and a blank is written
  // instead.
  c.Put(2, 0, U'宽', 2, {}, kAll);
  EXPECT_EQ(c.RowText(0), "   ");
  c.Put(0, 0, U'宽', 2, {}, Rect{0, 0, 1, 1});
  EXPECT_EQ(c.At(0, 0).ch, U' ') << "a clip rectangle cuts the same way";
}

TEST(Region, DrawingStaysInside) {
  Canvas c(10, 3);
  Region outer(c, Rect{0, 0, 10, 3});
  Region inner = outer.Sub(2, 1, 4, 1);
  // Region column -1 is left of the region, so 'a' is dropped and "bcde" fills its four columns
  // from canvas column 2; the rest is cut.
  inner.Print(-1, 0, "abcdefgh", {});
  // Row 1 and column 4 lie outside the one-row, four-column region, so these two writes leave the
  // canvas unchanged.
  inner.Print(0, 1, "below", {});
  inner.Put(4, 0, U'!', {});
  // row drops trailing blanks, so untouched rows compare equal to an empty string.
  EXPECT_EQ(row(c, 0), "");
  EXPECT_EQ(row(c, 1), "  bcde");
  EXPECT_EQ(row(c, 2), "");
  EXPECT_EQ(inner.Area(), (Rect{2, 1, 4, 1}));
  // Asked for 5 by 5 at (8, 2), the sub-region keeps the 2 by 1 that lies inside the 10 by 3
  // parent.
  EXPECT_TRUE(outer.Sub(8, 2, 5, 5).Area() == (Rect{8, 2, 2, 1})) << "sub-regions are clipped to their parent";
}

TEST(Region, PrintShowsControlCharactersVisibly) {
  Canvas c(20, 1);
  // The escape byte is written as the four characters \x1b, and the rest of the sequence as plain
  // text.
  Region(c, Rect{0, 0, 20, 1}).Print(0, 0, "a\x1b[2Jb", {});
  EXPECT_EQ(row(c, 0), "a\\x1b[2Jb");
}

TEST(Region, PutReplacesUnprintableCharacters) {
  Canvas c(3, 1);
  Region r(c, Rect{0, 0, 3, 1});
  r.Put(0, 0, U'\x07', {});
  r.Put(1, 0, U'\u0301', {});
  // Both a control character and a lone combining mark become U+FFFD; the third cell stays blank.
  EXPECT_EQ(c.RowText(0), "\uFFFD\uFFFD ");
}

TEST(Region, RecolorKeepsCharactersAndAttributes) {
  Canvas c(6, 1);
  Region r(c, Rect{0, 0, 6, 1});
  r.Print(0, 0, ParseMarkup("[red::b]ab[blue]宽"));
  // Recolor over all six columns swaps foreground and background but keeps the characters, the
  // bold attribute and the wide cell's width.
  r.Recolor(0, 0, 6, colors::kBlack, colors::kAqua);
  EXPECT_EQ(row(c, 0), "ab宽");
  for (int x : {0, 1, 2}) {
    EXPECT_EQ(c.At(x, 0).style.fg, colors::kBlack);
    EXPECT_EQ(c.At(x, 0).style.bg, colors::kAqua);
  }
  EXPECT_EQ(c.At(0, 0).style.attrs, AttrBold);
  EXPECT_EQ(c.At(2, 0).width, 2);
}

TEST(Region, CursorOnlyInside) {
  Canvas c(10, 5);
  Region r = Region(c, Rect{0, 0, 10, 5}).Sub(2, 2, 3, 1);
  // Cursor positions are relative to the region; column 5 is outside its width of 3, so no cursor
  // is set.
  r.SetCursor(5, 0);
  EXPECT_FALSE(c.Cursor().has_value());
  r.SetCursor(1, 0);
  // Region column 1 maps to canvas (2 + 1, 2).
  EXPECT_EQ(c.Cursor(), (Point{3, 2}));
  // Clear also removes the cursor.
  c.Clear();
  EXPECT_FALSE(c.Cursor().has_value());
}

// A decomposed "é" keeps its mark on its letter: one column, both code points;
// whatever is written over the cell takes the mark away with the letter.
TEST(Region, CombiningMarksRideOnTheirCharacter) {
  Canvas c(6, 1);
  Region r(c, Rect{0, 0, 6, 1});
  // Four columns: e with its mark, x, and the wide character with its mark.
  EXPECT_EQ(r.Print(0, 0, ToGlyphs("e\u0301x宽\u0323")), 4);
  EXPECT_EQ(c.RowText(0), "e\u0301x宽\u0323  ");
  // The mark is stored with its cell; the unused slot holds 0.
  EXPECT_EQ(c.At(0, 0).marks, (Marks{U'\u0301', 0}));
  r.Print(0, 0, ToGlyphs("a"));
  EXPECT_EQ(c.RowText(0), "ax宽\u0323  ");
  // Column 3 is the right half of the wide character, so column 2 becomes a blank.
  r.Print(3, 0, ToGlyphs("b"));
  EXPECT_EQ(c.RowText(0), "ax b  ") << "half a wide character is a blank, without its marks";
}

}  // namespace
}  // namespace vexlon::ui
