#pragma once
// Rendering widgets into a canvas and reading the canvas back, for the widget tests.
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/canvas.hpp"
#include "ui/widget.hpp"
#include "util/text.hpp"

namespace vexlon::ui {

// Readable failure messages for colours and styles.
inline void PrintTo(const Color& c, std::ostream* os) {
  switch (c.GetKind()) {
    case Color::Kind::Default:
      *os << "default";
      break;
    case Color::Kind::Palette:
      *os << "palette " << c.Value();
      break;
    case Color::Kind::Rgb:
      *os << "#" << std::hex << c.Value() << std::dec;
      break;
  }
}
inline void PrintTo(const Style& s, std::ostream* os) {
  *os << "{fg ";
  PrintTo(s.fg, os);
  *os << ", bg ";
  PrintTo(s.bg, os);
  *os << ", attrs " << int{s.attrs} << "}";
}

}  // namespace vexlon::ui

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
  }
  return out;
}

inline std::string text_of(const std::vector<Glyph>& glyphs) {
  std::string out;
  for (const Glyph& g : glyphs) util::AppendUTF8(out, g.ch);
  return out;
}

}  // namespace vexlon::ui::test
