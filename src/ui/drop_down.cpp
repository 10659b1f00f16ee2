#include "ui/drop_down.hpp"

#include <algorithm>

namespace vexlon::ui {

void DropDown::set_options(std::vector<std::string> options) {
  options_ = std::move(options);
  if (current_ >= static_cast<int>(options_.size())) current_ = -1;
}

void DropDown::set_current_option(int index) {
  current_ = index >= 0 && index < static_cast<int>(options_.size()) ? index : -1;
  if (current_ >= 0 && selected_) selected_(options_[static_cast<size_t>(current_)], current_);
}

std::pair<int, std::string> DropDown::current_option() const {
  if (current_ < 0) return {-1, {}};
  return {current_, options_[static_cast<size_t>(current_)]};
}

int DropDown::field_columns() const {
  int widest = 0;
  for (const auto& o : options_) widest = std::max(widest, text_width(o));
  return widest + 2;  // a blank and the arrow
}

bool DropDown::handle_key(const Key& key) {
  int n = static_cast<int>(options_.size());
  if (!open_) {
    switch (key.code) {
      case KeyCode::Enter:
      case KeyCode::Down:
        break;
      case KeyCode::Rune:
        if (!key.is(U' ')) return false;
        break;
      case KeyCode::Tab:
      case KeyCode::Backtab:
      case KeyCode::Escape:
        if (finished_) finished_(key);
        return true;
      default:
        return false;
    }
    if (n == 0) return true;
    open_ = true;
    highlight_ = std::max(current_, 0);
    return true;
  }
  switch (key.code) {
    case KeyCode::Up:
      highlight_ = std::max(highlight_ - 1, 0);
      return true;
    case KeyCode::Down:
      highlight_ = std::min(highlight_ + 1, n - 1);
      return true;
    case KeyCode::Home:
    case KeyCode::PageUp:
      highlight_ = 0;
      return true;
    case KeyCode::End:
    case KeyCode::PageDown:
      highlight_ = n - 1;
      return true;
    case KeyCode::Escape:
      open_ = false;
      return true;
    case KeyCode::Enter:
      open_ = false;
      set_current_option(highlight_);
      return true;
    case KeyCode::Rune:
      if (!key.is(U' ')) return true;
      open_ = false;
      set_current_option(highlight_);
      return true;
    case KeyCode::Tab:
    case KeyCode::Backtab:
      open_ = false;
      if (finished_) finished_(key);
      return true;
    default:
      return true;  // the open list keeps every key to itself
  }
}

void DropDown::draw_content(Region& inner) {
  int label_columns = label_width_ > 0 ? label_width_ : text_width(label_);
  inner.sub(0, 0, label_columns, 1).print(0, 0, label_, Style{label_color_, background_color(), AttrNone});
  int width = std::min(field_columns(), inner.width() - label_columns);
  if (width <= 0) return;
  Style style{field_fg_, field_bg_, static_cast<uint8_t>(has_focus() && !open_ ? AttrReverse : AttrNone)};
  Region field = inner.sub(label_columns, 0, width, 1);
  field_ = field.area();
  field.fill(style);
  field.print(0, 0, current_option().second, style);
  field.put(width - 1, 0, U'▼', style);
}

void DropDown::draw_list(Region area) const {
  if (!open_ || options_.empty()) return;
  int n = static_cast<int>(options_.size());
  const Rect& a = area.area();
  int top = field_.y + 1;
  if (top + n > a.y + a.height) top = std::max(a.y, field_.y - n);
  Style style{field_fg_, field_bg_, AttrNone};
  for (int i = 0; i < n; ++i) {
    Region line = area.sub(field_.x - a.x, top - a.y + i, field_.width, 1);
    Style s = i == highlight_ ? style.with_attrs(AttrReverse) : style;
    line.fill(s);
    line.print(0, 0, options_[static_cast<size_t>(i)], s);
  }
}

}  // namespace vexlon::ui
