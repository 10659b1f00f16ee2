#include "ui/canvas.hpp"

#include <algorithm>

#include "ui/char_width.hpp"
#include "util/text.hpp"

namespace vexlon::ui {

Rect Rect::intersect(const Rect& o) const {
  int x0 = std::max(x, o.x);
  int y0 = std::max(y, o.y);
  int x1 = std::min(x + width, o.x + o.width);
  int y1 = std::min(y + height, o.y + o.height);
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

void Canvas::resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  cells_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), Cell{});
  cursor_.reset();
}

void Canvas::clear(Style style) {
  std::fill(cells_.begin(), cells_.end(), Cell{U' ', 1, style});
  cursor_.reset();
}

void Canvas::blank_at(int x, int y) {
  Cell& c = cells_[index(x, y)];
  c.ch = U' ';
  c.width = 1;
}

void Canvas::put(int x, int y, char32_t ch, int width, Style style, const Rect& clip) {
  bool inside_canvas = clip.x >= 0 && clip.y >= 0 && clip.x + clip.width <= width_ && clip.y + clip.height <= height_;
  const Rect& bounds = inside_canvas ? clip : clip.intersect({0, 0, width_, height_});
  if (!bounds.contains(x, y)) return;
  if (width == 2 && !bounds.contains(x + 1, y)) {
    ch = U' ';
    width = 1;
  }
  // Never leave half a wide character behind.
  Cell& target = cells_[index(x, y)];
  if (target.width == 0 && x > 0) blank_at(x - 1, y);
  if (target.width == 2 && x + 1 < width_) blank_at(x + 1, y);
  if (width == 2) {
    Cell& right = cells_[index(x + 1, y)];
    if (right.width == 2 && x + 2 < width_) blank_at(x + 2, y);
    right = Cell{U' ', 0, style};
  }
  target = Cell{ch, static_cast<uint8_t>(width), style};
}

std::string Canvas::row_text(int y) const {
  std::string out;
  for (const Cell& c : row(y)) {
    if (c.width == 0) continue;
    util::AppendUTF8(out, c.ch);
  }
  return out;
}

std::string Canvas::text() const {
  std::string out;
  for (int y = 0; y < height_; ++y) {
    if (y > 0) out += '\n';
    out += row_text(y);
  }
  return out;
}

Region::Region(Canvas& canvas, Rect area)
    : canvas_(&canvas), area_(area.intersect({0, 0, canvas.width(), canvas.height()})) {}

Region Region::sub(int x, int y, int width, int height) const {
  Region r(*canvas_, Rect{area_.x + x, area_.y + y, width, height}.intersect(area_));
  return r;
}

void Region::fill(Style style, char32_t ch) {
  int w = char_width(ch);
  if (w != 1) {
    for (int y = 0; y < area_.height; ++y) {
      for (int x = 0; x < area_.width; ++x) put(x, y, ch, style);
    }
    return;
  }
  // Only the edges can cut a wide character in half; put() repairs those.
  for (int y = 0; y < area_.height; ++y) {
    int last = area_.width - 1;
    put(0, y, ch, style);
    if (last > 0) put(last, y, ch, style);
    for (int x = 1; x < last; ++x) canvas_->cell(area_.x + x, area_.y + y) = Cell{ch, 1, style};
  }
}

void Region::put(int x, int y, char32_t ch, Style style) {
  int w = char_width(ch);
  if (w <= 0) {
    ch = U'\uFFFD';
    w = 1;
  }
  canvas_->put(area_.x + x, area_.y + y, ch, w, style, area_);
}

int Region::print(int x, int y, std::span<const Glyph> glyphs) {
  if (y < 0 || y >= area_.height) return x;
  for (const Glyph& g : glyphs) {
    if (g.width == 0) continue;
    if (x >= area_.width) break;
    if (x + g.width > 0) canvas_->put(area_.x + x, area_.y + y, g.ch, g.width, g.style, area_);
    x += g.width;
  }
  return x;
}

int Region::print(int x, int y, std::string_view text, Style style) {
  std::vector<Glyph> glyphs;
  append_glyphs(glyphs, text, style);
  return print(x, y, glyphs);
}

void Region::recolor(int x, int y, int width, Color fg, Color bg) {
  if (y < 0 || y >= area_.height) return;
  int from = std::max(x, 0);
  int to = std::min(x + width, area_.width);
  for (int cx = from; cx < to; ++cx) {
    const Cell& c = canvas_->at(area_.x + cx, area_.y + y);
    if (c.width == 0) continue;
    canvas_->put(area_.x + cx, area_.y + y, c.ch, c.width, Style{fg, bg, c.style.attrs}, area_);
  }
}

void Region::set_cursor(int x, int y) {
  if (x >= 0 && y >= 0 && x < area_.width && y < area_.height) {
    canvas_->set_cursor(Point{area_.x + x, area_.y + y});
  }
}

}  // namespace vexlon::ui
