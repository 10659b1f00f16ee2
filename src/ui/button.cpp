#include "ui/button.hpp"

#include <algorithm>

namespace vexlon::ui {

int Button::preferred_width() const { return text_width(label_) + 4; }

bool Button::handle_key(const Key& key) {
  if (key.code == KeyCode::Enter || key.is(U' ')) {
    if (pressed_) pressed_();
    return true;
  }
  return false;
}

void Button::draw_content(Region& inner) {
  Style style = has_focus() ? Style{button_bg_, label_color_, AttrBold} : Style{label_color_, button_bg_, AttrNone};
  inner.fill(style);
  int x = std::max(0, (inner.width() - text_width(label_)) / 2);
  inner.print(x, inner.height() / 2, label_, style);
}

}  // namespace vexlon::ui
