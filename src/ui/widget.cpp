/*
 * Draw records where the widget was drawn and fills it with the base style. With a border, it
 * draws the frame and gives DrawContent a region one cell smaller on each side.
 */
#include "ui/widget.hpp"

#include <algorithm>

namespace vexlon::ui {

void Widget::Draw(Region region) {
  rect_ = region.Area();
  region.Fill(BaseStyle());
  if (!border_) {
    DrawContent(region);
    return;
  }
  DrawFrame(region);
  Region inner = region.Sub(1, 1, region.Width() - 2, region.Height() - 2);
  DrawContent(inner);
}

void Widget::DrawFrame(Region& region) const {
  int w = region.Width();
  int h = region.Height();
  // Too small for corners, so no frame is drawn, though Draw still shrinks the content region.
  if (w < 2 || h < 2) return;
  Style line{border_color_, background_, AttrNone};
  for (int x = 1; x < w - 1; ++x) {
    region.Put(x, 0, U'─', line);
    region.Put(x, h - 1, U'─', line);
  }
  for (int y = 1; y < h - 1; ++y) {
    region.Put(0, y, U'│', line);
    region.Put(w - 1, y, U'│', line);
  }
  region.Put(0, 0, U'┌', line);
  region.Put(w - 1, 0, U'┐', line);
  region.Put(0, h - 1, U'└', line);
  region.Put(w - 1, h - 1, U'┘', line);
  if (title_.empty() || w <= 2) return;
  // The title sits centred in the top border, cut at the corners.
  std::vector<Glyph> glyphs = ToGlyphs(title_, Style{title_color_, background_, AttrNone});
  int width = GlyphsWidth(glyphs);
  int room = w - 2;
  // Centres the title within the inner width. For example, with w=12 (room 10) and a title 4 wide,
  // x is 4, which prints at 3 inside the top strip that starts at column 1.
  int x = 1 + std::max(0, (room - width) / 2);
  Region top = region.Sub(1, 0, room, 1);
  top.Print(x - 1, 0, glyphs);
}

}  // namespace vexlon::ui
