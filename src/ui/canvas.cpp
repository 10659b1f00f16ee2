/*
 * Keeps a grid of cells sized by Resize and lets Regions draw into clipped rectangles of it in
 * local coordinates. Every single-cell write from Region ends in Canvas::Put, which clips to the
 * region and the canvas and blanks whatever half of a wide character it would otherwise leave, so
 * a wide character's two cells stay paired. RowText and Text read the grid back as UTF-8.
 */
#include "ui/canvas.hpp"

#include <algorithm>

#include "ui/char_width.hpp"
#include "util/printable.hpp"
#include "util/text.hpp"

namespace vexlon::ui {

// Disjoint or touching rectangles give an empty rect at (x0, y0): {0,0,5,5} and {5,0,3,3} give
// {5,0,0,0}.
Rect Rect::Intersect(const Rect& o) const {
  int x0 = std::max(x, o.x);
  int y0 = std::max(y, o.y);
  int x1 = std::min(x + width, o.x + o.width);
  int y1 = std::min(y + height, o.y + o.height);
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

void Canvas::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  cells_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), Cell{});
  cursor_.reset();
}

void Canvas::Clear(Style style) {
  std::fill(cells_.begin(), cells_.end(), Cell{U' ', 1, style});
  cursor_.reset();
}

void Canvas::BlankAt(int x, int y) {
  Cell& c = cells_[Index(x, y)];
  c.ch = U' ';
  c.width = 1;
  c.marks = {};
}

void Canvas::Put(int x, int y, char32_t ch, int width, Style style, const Rect& clip, const Marks& marks) {
  // The intersection is computed only when clip sticks out of the canvas; bounds then limits both
  // the cell and a wide character's right half.
  bool inside_canvas = clip.x >= 0 && clip.y >= 0 && clip.x + clip.width <= width_ && clip.y + clip.height <= height_;
  const Rect& bounds = inside_canvas ? clip : clip.Intersect({0, 0, width_, height_});
  if (!bounds.Contains(x, y)) return;
  Marks kept = marks;
  // A wide character whose right half would fall outside is drawn as one blank and loses its
  // marks.
  if (width == 2 && !bounds.Contains(x + 1, y)) {
    ch = U' ';
    width = 1;
    kept = {};
  }
  // Never leave half a wide character behind.
  Cell& target = cells_[Index(x, y)];
  // Overwriting a right half (width 0) blanks the wide character that owns it at x - 1;
  // overwriting a wide character blanks its right half at x + 1.
  if (target.width == 0 && x > 0) BlankAt(x - 1, y);
  if (target.width == 2 && x + 1 < width_) BlankAt(x + 1, y);
  if (width == 2) {
    Cell& right = cells_[Index(x + 1, y)];
    // The new right half may land on another wide character, whose own right half at x + 2 is then
    // blanked.
    if (right.width == 2 && x + 2 < width_) BlankAt(x + 2, y);
    right = Cell{U' ', 0, style};
  }
  target = Cell{ch, static_cast<uint8_t>(width), style, kept};
}

std::string Canvas::RowText(int y) const {
  std::string out;
  for (const Cell& c : Row(y)) {
    // Width-0 cells are skipped so each wide character appears once; zero entries in marks are
    // empty slots.
    if (c.width == 0) continue;
    util::AppendUTF8(out, c.ch);
    for (char32_t m : c.marks) {
      if (m != 0) util::AppendUTF8(out, m);
    }
  }
  return out;
}

std::string Canvas::Text() const {
  std::string out;
  for (int y = 0; y < height_; ++y) {
    if (y > 0) out += '\n';
    out += RowText(y);
  }
  return out;
}

Region::Region(Canvas& canvas, Rect area)
    : canvas_(&canvas), area_(area.Intersect({0, 0, canvas.Width(), canvas.Height()})) {}

Region Region::Sub(int x, int y, int width, int height) const {
  // Intersecting with area_ keeps a sub-region inside its parent however large width and height
  // are.
  Region r(*canvas_, Rect{area_.x + x, area_.y + y, width, height}.Intersect(area_));
  return r;
}

void Region::Fill(Style style, char32_t ch) {
  int w = CharWidth(ch);
  // Wide or unprintable fill characters go through Put one cell at a time so each is checked and
  // repaired.
  if (w != 1) {
    for (int y = 0; y < area_.height; ++y) {
      for (int x = 0; x < area_.width; ++x) Put(x, y, ch, style);
    }
    return;
  }
  // Only the edges can cut a wide character in half; Put() repairs those.
  for (int y = 0; y < area_.height; ++y) {
    int last = area_.width - 1;
    Put(0, y, ch, style);
    if (last > 0) Put(last, y, ch, style);
    for (int x = 1; x < last; ++x) canvas_->CellAt(area_.x + x, area_.y + y) = Cell{ch, 1, style};
  }
}

void Region::Put(int x, int y, char32_t ch, Style style) {
  int w = CharWidth(ch);
  // Zero-width, control and unprintable characters become U+FFFD, one column wide.
  if (w <= 0 || !util::IsPrintable(ch)) {
    ch = U'\uFFFD';
    w = 1;
  }
  canvas_->Put(area_.x + x, area_.y + y, ch, w, style, area_);
}

int Region::Print(int x, int y, std::span<const Glyph> glyphs) {
  if (y < 0 || y >= area_.height) return x;
  for (const Glyph& g : glyphs) {
    if (g.width == 0) continue;
    if (x >= area_.width) break;
    // Glyphs ending at or before column 0 only advance x; a wide glyph starting at -1 is passed on
    // and the canvas clip rejects it.
    if (x + g.width > 0) canvas_->Put(area_.x + x, area_.y + y, g.ch, g.width, g.style, area_, g.marks);
    x += g.width;
  }
  return x;
}

int Region::Print(int x, int y, std::string_view text, Style style) {
  std::vector<Glyph> glyphs;
  AppendGlyphs(glyphs, text, style);
  return Print(x, y, glyphs);
}

void Region::Recolor(int x, int y, int width, Color fg, Color bg) {
  if (y < 0 || y >= area_.height) return;
  int from = std::max(x, 0);
  int to = std::min(x + width, area_.width);
  for (int cx = from; cx < to; ++cx) {
    const Cell& c = canvas_->At(area_.x + cx, area_.y + y);
    // Right halves are skipped; rewriting the wide character through Put recolours both its cells
    // and keeps its marks.
    if (c.width == 0) continue;
    canvas_->Put(area_.x + cx, area_.y + y, c.ch, c.width, Style{fg, bg, c.style.attrs}, area_, c.marks);
  }
}

void Region::SetCursor(int x, int y) {
  // A position outside the region is ignored and any cursor set earlier stays.
  if (x >= 0 && y >= 0 && x < area_.width && y < area_.height) {
    canvas_->SetCursor(Point{area_.x + x, area_.y + y});
  }
}

}  // namespace vexlon::ui
