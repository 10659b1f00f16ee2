#include "ui/button.hpp"

#include <algorithm>

namespace vexlon::ui {

int Button::PreferredWidth() const { return TextWidth(label_) + 4; }

bool Button::HandleKey(const Key& key) {
  if (key.code == KeyCode::Enter || key.Is(U' ')) {
    if (pressed_) pressed_();
    return true;
  }
  return false;
}

void Button::DrawContent(Region& inner) {
  Style style = HasFocus() ? Style{button_bg_, label_color_, AttrBold} : Style{label_color_, button_bg_, AttrNone};
  inner.Fill(style);
  int x = std::max(0, (inner.Width() - TextWidth(label_)) / 2);
  inner.Print(x, inner.Height() / 2, label_, style);
}

}  // namespace vexlon::ui
