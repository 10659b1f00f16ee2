/*
 * Holds the options, the selected index current_ (-1 for none) and, while the list is open, a
 * highlighted index. HandleKey treats keys differently closed and open and picks an option through
 * SetCurrentOption, which reports it to the selected callback. DrawContent records the field's
 * rectangle in field_, which DrawList positions the list from, so the field must be drawn first.
 */
#include "ui/drop_down.hpp"

#include <algorithm>

namespace vexlon::ui {

void DropDown::SetOptions(std::vector<std::string> options) {
  options_ = std::move(options);
  // A selection still in range is kept without being reported again.
  if (current_ >= static_cast<int>(options_.size())) current_ = -1;
}

void DropDown::SetCurrentOption(int index) {
  // Out-of-range indices select nothing, and clearing the selection calls no callback.
  current_ = index >= 0 && index < static_cast<int>(options_.size()) ? index : -1;
  if (current_ >= 0 && selected_) selected_(options_[static_cast<size_t>(current_)], current_);
}

std::pair<int, std::string> DropDown::CurrentOption() const {
  if (current_ < 0) return {-1, {}};
  return {current_, options_[static_cast<size_t>(current_)]};
}

int DropDown::FieldColumns() const {
  int widest = 0;
  for (const auto& o : options_) widest = std::max(widest, TextWidth(o));
  // Options "yes" and "maybe" give 5 + 2 = 7 columns.
  return widest + 2;  // a blank and the arrow
}

bool DropDown::HandleKey(const Key& key) {
  int n = static_cast<int>(options_.size());
  if (!open_) {
    switch (key.code) {
      case KeyCode::Enter:
      case KeyCode::Down:
        break;
      case KeyCode::Rune:
        if (!key.Is(U' ')) return false;
        break;
      case KeyCode::Tab:
      case KeyCode::Backtab:
      case KeyCode::Escape:
        if (finished_) finished_(key);
        return true;
      default:
        return false;
    }
    // With no options the key is consumed but the list stays closed.
    if (n == 0) return true;
    open_ = true;
    // The highlight starts on the selected option, or on the first when none is selected.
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
      SetCurrentOption(highlight_);
      return true;
    case KeyCode::Rune:
      // Other characters are swallowed while the list is open.
      if (!key.Is(U' ')) return true;
      open_ = false;
      SetCurrentOption(highlight_);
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

void DropDown::DrawContent(Region& inner) {
  int label_columns = label_width_ > 0 ? label_width_ : TextWidth(label_);
  inner.Sub(0, 0, label_columns, 1).Print(0, 0, label_, Style{label_color_, BackgroundColor(), AttrNone});
  // The field gets at most what is left after the label, possibly nothing.
  int width = std::min(FieldColumns(), inner.Width() - label_columns);
  if (width <= 0) return;
  // Reverse video marks focus only while closed; when open, the highlighted list row shows it
  // instead.
  Style style{field_fg_, field_bg_, static_cast<uint8_t>(HasFocus() && !open_ ? AttrReverse : AttrNone)};
  Region field = inner.Sub(label_columns, 0, width, 1);
  field_ = field.Area();
  field.Fill(style);
  field.Print(0, 0, CurrentOption().second, style);
  field.Put(width - 1, 0, U'▼', style);
}

void DropDown::DrawList(Region area) const {
  if (!open_ || options_.empty()) return;
  int n = static_cast<int>(options_.size());
  const Rect& a = area.Area();
  int top = field_.y + 1;
  // No room below puts the list above, clamped to the area's top: area rows 0-9, field at row 8
  // and 3 options give top 9, 9 + 3 > 10, so top = max(0, 5) = 5.
  if (top + n > a.y + a.height) top = std::max(a.y, field_.y - n);
  Style style{field_fg_, field_bg_, AttrNone};
  for (int i = 0; i < n; ++i) {
    Region line = area.Sub(field_.x - a.x, top - a.y + i, field_.width, 1);
    Style s = i == highlight_ ? style.WithAttrs(AttrReverse) : style;
    line.Fill(s);
    line.Print(0, 0, options_[static_cast<size_t>(i)], s);
  }
}

}  // namespace vexlon::ui
