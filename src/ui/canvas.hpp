#pragma once
// The grid of character cells every widget draws into, and Region, a clipped
// window onto it in local coordinates. A canvas knows nothing of terminals: the
// screen backends copy it out, and tests read it back.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/glyph.hpp"
#include "ui/style.hpp"

namespace vexlon::ui {

struct Cell {
  char32_t ch = U' ';
  uint8_t width = 1;  // 2 for a wide character; 0 for the cell its right half covers
  Style style;
  Marks marks{};  // combining marks on ch
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
  Rect Intersect(const Rect& o) const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height) { Resize(width, height); }

  // Changes the size; every cell becomes a blank in the default style.
  void Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  const Cell& At(int x, int y) const { return cells_[Index(x, y)]; }
  std::span<const Cell> Row(int y) const { return {cells_.data() + Index(0, y), static_cast<size_t>(width_)}; }
  // Sets every cell to a blank in style and hides the cursor.
  void Clear(Style style = {});

  // Writes one character of the given width (1 or 2) at (x, y), repairing any
  // wide character it cuts in half. A wide character that would stick out of
  // the canvas, or of clip, is drawn as a blank.
  void Put(int x, int y, char32_t ch, int width, Style style, const Rect& clip, const Marks& marks = {});

  // Where the terminal's cursor should show, if anywhere.
  std::optional<Point> Cursor() const { return cursor_; }
  void SetCursor(std::optional<Point> p) { cursor_ = p; }

  // The row's characters as UTF-8, each wide character once, with its marks.
  std::string RowText(int y) const;
  // Every row, joined by '\n'.
  std::string Text() const;

 private:
  friend class Region;
  Cell& CellAt(int x, int y) { return cells_[Index(x, y)]; }
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  void BlankAt(int x, int y);

  int width_ = 0;
  int height_ = 0;
  std::vector<Cell> cells_;
  std::optional<Point> cursor_;
};

// A rectangle of a canvas that drawing cannot leave. Coordinates are local: (0,0)
// is the region's top-left corner.
class Region {
 public:
  Region(Canvas& canvas, Rect area);

  // The region's place on the canvas (already clipped to it).
  const Rect& Area() const { return area_; }
  int Width() const { return area_.width; }
  int Height() const { return area_.height; }
  Canvas& GetCanvas() const { return *canvas_; }

  // The part of this region at local (x, y) of the given size.
  Region Sub(int x, int y, int width, int height) const;

  void Fill(Style style, char32_t ch = U' ');
  void Put(int x, int y, char32_t ch, Style style);
  // Draws glyphs on row y from column x, stopping at the right edge; returns the
  // column after the last glyph drawn.
  int Print(int x, int y, std::span<const Glyph> glyphs);
  // Plain text (control characters shown visibly) in one style.
  int Print(int x, int y, std::string_view text, Style style);
  // Gives the cells of row y from x to x + width - 1 these colours, keeping
  // their characters and attributes.
  void Recolor(int x, int y, int width, Color fg, Color bg);
  void SetCursor(int x, int y);

 private:
  Canvas* canvas_;
  Rect area_;
};

}  // namespace vexlon::ui
