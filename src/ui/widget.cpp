#include "ui/widget.hpp"

#include <algorithm>

namespace vexlon::ui {

void Widget::draw(Region region) {
  rect_ = region.area();
  region.fill(base_style());
  if (!border_) {
    draw_content(region);
    return;
  }
  draw_frame(region);
  Region inner = region.sub(1, 1, region.width() - 2, region.height() - 2);
  draw_content(inner);
}

void Widget::draw_frame(Region& region) const {
  int w = region.width();
  int h = region.height();
  if (w < 2 || h < 2) return;
  Style line{border_color_, background_, AttrNone};
  for (int x = 1; x < w - 1; ++x) {
    region.put(x, 0, U'─', line);
    region.put(x, h - 1, U'─', line);
  }
  for (int y = 1; y < h - 1; ++y) {
    region.put(0, y, U'│', line);
    region.put(w - 1, y, U'│', line);
  }
  region.put(0, 0, U'┌', line);
  region.put(w - 1, 0, U'┐', line);
  region.put(0, h - 1, U'└', line);
  region.put(w - 1, h - 1, U'┘', line);
  if (title_.empty() || w <= 2) return;
  // The title sits centred in the top border, cut at the corners.
  std::vector<Glyph> glyphs = to_glyphs(title_, Style{title_color_, background_, AttrNone});
  int width = glyphs_width(glyphs);
  int room = w - 2;
  int x = 1 + std::max(0, (room - width) / 2);
  Region top = region.sub(1, 0, room, 1);
  top.print(x - 1, 0, glyphs);
}

}  // namespace vexlon::ui
