#pragma once
// Text turned into what the screen will show: one glyph per terminal character,
// each with its width and style. Owns the rule that no byte of any text reaches
// the terminal as a control character.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ui/style.hpp"

namespace vexlon::ui {

// The combining marks drawn on a character, in order; 0 ends them. A
// decomposed "é" is 'e' with U+0301.
using Marks = std::array<char32_t, 2>;

struct Glyph {
  char32_t ch = U' ';
  uint8_t width = 1;  // 1 or 2; 0 only for the line-break glyph
  Style style;
  Marks marks{};
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

inline constexpr char32_t kLineBreak = U'\n';

// Appends the glyphs that show text in the given style. Printable characters
// stay themselves. What util::IsPrintable refuses (controls, bidirectional and
// zero-width format characters, separators, unassigned code points) and invalid
// UTF-8 bytes are shown by the same visible escapes the program's text output
// uses (\t, \n, \x1b, \u0085, \u202e...). Of the printable characters,
// those the terminal does not advance over (combining marks) ride on the
// character before them, up to two of them (more are dropped: a stack of
// marks is noise, not text); one with nothing to ride on is shown as \uXXXX,
// as are characters the terminal's width table does not know.
// With keep_line_breaks, '\n' becomes a line-break glyph (width 0) instead.
void AppendGlyphs(std::vector<Glyph>& out, std::string_view text, Style style, bool keep_line_breaks = false);
std::vector<Glyph> ToGlyphs(std::string_view text, Style style = {});

// Sum of the glyphs' widths.
int GlyphsWidth(std::span<const Glyph> glyphs);
// Display width of plain text as AppendGlyphs would show it.
int TextWidth(std::string_view text);

}  // namespace vexlon::ui
