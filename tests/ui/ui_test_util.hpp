#pragma once
// Rendering widgets into a canvas and reading the canvas back, for the widget tests.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/style_printing.hpp"
#include "ui/canvas.hpp"
#include "ui/markup.hpp"
#include "ui/widget.hpp"
#include "util/text.hpp"

namespace vexlon::ui::test {

inline Canvas render(Widget& widget, int width, int height) {
  Canvas canvas(width, height);
  widget.Draw(Region(canvas, Rect{0, 0, width, height}));
  return canvas;
}

// Row y without its trailing blanks.
inline std::string row(const Canvas& canvas, int y) {
  std::string text = canvas.RowText(y);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

inline std::vector<std::string> rows(const Canvas& canvas) {
  std::vector<std::string> out;
  for (int y = 0; y < canvas.Height(); ++y) out.push_back(row(canvas, y));
  return out;
}

// The cell column where text first appears on row y, or -1.
inline int column_of(const Canvas& canvas, int y, std::string_view text) {
  std::string line;
  std::vector<int> columns;  // byte offset -> cell column
  for (int x = 0; x < canvas.Width(); ++x) {
    const Cell& c = canvas.At(x, y);
    if (c.width == 0) continue;
    size_t before = line.size();
    util::AppendUTF8(line, c.ch);
    for (char32_t m : c.marks) {
      if (m != 0) util::AppendUTF8(line, m);
    }
    columns.resize(line.size(), -1);
    columns[before] = x;
  }
  size_t at = line.find(text);
  return at == std::string::npos ? -1 : columns[at];
}

// Where text first appears anywhere, as (column, row).
inline std::optional<Point> find(const Canvas& canvas, std::string_view text) {
  for (int y = 0; y < canvas.Height(); ++y) {
    int x = column_of(canvas, y, text);
    if (x >= 0) return Point{x, y};
  }
  return std::nullopt;
}

// Runs of equal style, as (text, style) pairs, for comparing parsed markup.
inline std::vector<std::pair<std::string, Style>> runs(const std::vector<Glyph>& glyphs) {
  std::vector<std::pair<std::string, Style>> out;
  for (const Glyph& g : glyphs) {
    if (out.empty() || out.back().second != g.style) out.emplace_back(std::string(), g.style);
    util::AppendUTF8(out.back().first, g.ch);
    for (char32_t m : g.marks) {
      if (m != 0) util::AppendUTF8(out.back().first, m);
    }
  }
  return out;
}

// A glyph's character and the marks on it, as UTF-8.
inline void append_glyph(std::string& out, char32_t ch, const Marks& marks) {
  util::AppendUTF8(out, ch);
  for (char32_t m : marks) {
    if (m != 0) util::AppendUTF8(out, m);
  }
}

inline std::string text_of(const std::vector<Glyph>& glyphs) {
  std::string out;
  for (const Glyph& g : glyphs) append_glyph(out, g.ch, g.marks);
  return out;
}

// Markup read as a user reads it: the words, and separately the colour a named
// part of them is drawn in. A test of wording then survives a change of colour,
// and a test of colour says which part it is about. Both parse with the widget
// layer's own parser, line breaks kept as text views keep them.

// The text markup shows, without its tags.
inline std::string PlainText(std::string_view markup) { return text_of(ParseMarkup(markup, Style{}, true)); }

// The style of part where it first shows in markup; with a context, where it
// first shows within the first showing of context (for a part too short to be
// unique: the "3" of "Matched: 3"). nullopt when part is not shown there, or is
// not drawn in one style throughout.
inline std::optional<Style> StyleOf(std::string_view markup, std::string_view context, std::string_view part) {
  const std::vector<Glyph> glyphs = ParseMarkup(markup, Style{}, true);
  std::string text;
  std::vector<size_t> glyph_at;  // byte offset in text -> glyph index
  for (size_t i = 0; i < glyphs.size(); ++i) {
    util::AppendUTF8(text, glyphs[i].ch);
    for (char32_t m : glyphs[i].marks) {
      if (m != 0) util::AppendUTF8(text, m);
    }
    glyph_at.resize(text.size(), i);
  }
  const size_t from = context.empty() ? 0 : text.find(context);
  if (from == std::string::npos || part.empty()) return std::nullopt;
  const size_t at = text.find(part, from);
  if (at == std::string::npos || (!context.empty() && at + part.size() > from + context.size())) return std::nullopt;
  const Style style = glyphs[glyph_at[at]].style;
  for (size_t b = at; b < at + part.size(); ++b) {
    if (glyphs[glyph_at[b]].style != style) return std::nullopt;
  }
  return style;
}
inline std::optional<Style> StyleOf(std::string_view markup, std::string_view part) {
  return StyleOf(markup, {}, part);
}

// The foreground colour of part, as StyleOf finds it.
inline std::optional<Color> ColourOf(std::string_view markup, std::string_view context, std::string_view part) {
  auto style = StyleOf(markup, context, part);
  return style ? std::optional<Color>(style->fg) : std::nullopt;
}
inline std::optional<Color> ColourOf(std::string_view markup, std::string_view part) {
  return ColourOf(markup, {}, part);
}

}  // namespace vexlon::ui::test
