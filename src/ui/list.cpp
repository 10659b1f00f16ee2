#include "ui/list.hpp"

#include <algorithm>

#include "ui/markup.hpp"
#include "util/text.hpp"

namespace vexlon::ui {

void List::add_item(std::string main_text, std::string secondary_text, char32_t shortcut,
                    std::function<void()> selected) {
  items_.push_back({std::move(main_text), std::move(secondary_text), shortcut, std::move(selected)});
}

void List::clear() {
  items_.clear();
  current_ = 0;
  offset_ = 0;
}

void List::set_current_item(int index) {
  if (items_.empty()) return;
  move_to(std::clamp(index, 0, item_count() - 1));
}

void List::move_to(int index) {
  if (index == current_) return;
  current_ = index;
  if (changed_) changed_(index);
}

void List::choose(int index) {
  move_to(index);
  // The action may change the list; hold the item's action by value.
  auto action = items_[static_cast<size_t>(index)].selected;
  if (action) action();
  if (selected_) selected_(index);
}

bool List::handle_key(const Key& key) {
  int n = item_count();
  if (key.code == KeyCode::Escape) {
    if (done_) done_();
    return true;
  }
  if (n == 0) return false;
  int last = n - 1;
  switch (key.code) {
    case KeyCode::Up:
    case KeyCode::Backtab:
      move_to(current_ > 0 ? current_ - 1 : (wrap_around_ ? last : 0));
      return true;
    case KeyCode::Down:
      move_to(current_ < last ? current_ + 1 : (wrap_around_ ? 0 : last));
      return true;
    case KeyCode::PageUp:
      move_to(std::max(current_ - page_, 0));
      return true;
    case KeyCode::PageDown:
      move_to(std::min(current_ + page_, last));
      return true;
    case KeyCode::Home:
      move_to(0);
      return true;
    case KeyCode::End:
      move_to(last);
      return true;
    case KeyCode::Enter:
      choose(current_);
      return true;
    case KeyCode::Rune:
      if (key.alt) return false;
      if (key.rune == U' ') {
        choose(current_);
        return true;
      }
      for (int i = 0; i < n; ++i) {
        if (items_[static_cast<size_t>(i)].shortcut != 0 && items_[static_cast<size_t>(i)].shortcut == key.rune) {
          choose(i);
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

void List::draw_content(Region& inner) {
  int n = item_count();
  page_ = std::max(inner.height() / rows_per_item(), 1);
  current_ = n == 0 ? 0 : std::clamp(current_, 0, n - 1);
  if (current_ < offset_) offset_ = current_;
  if (current_ >= offset_ + page_) offset_ = current_ - page_ + 1;
  offset_ = std::clamp(offset_, 0, std::max(n - page_, 0));

  // Shortcuts show as "(1) " before the main line; items without one are
  // indented alike so the main lines stay aligned.
  bool any_shortcut = std::any_of(items_.begin(), items_.end(), [](const ListItem& i) { return i.shortcut != 0; });
  Style base = base_style();
  std::vector<Glyph> line;
  int y = 0;
  for (int i = offset_; i < n && y < inner.height(); ++i, ++y) {
    const ListItem& item = items_[static_cast<size_t>(i)];
    line.clear();
    if (any_shortcut) {
      std::string label;
      if (item.shortcut != 0) {
        label = "(";
        util::AppendUTF8(label, item.shortcut);
        label += ")";
      }
      append_glyphs(line, label, base.with_fg(shortcut_color_));
      while (glyphs_width(line) < 4) line.push_back({U' ', 1, base});
    }
    append_markup(line, item.main_text, base);
    if (i == current_) {
      for (auto& g : line) g.style.bg = selected_bg_;
      if (full_line_) inner.sub(0, y, inner.width(), 1).fill(base.with_bg(selected_bg_));
    }
    inner.print(0, y, line);
    if (show_secondary_ && y + 1 < inner.height()) {
      ++y;
      line.clear();
      if (any_shortcut) line.assign(4, Glyph{U' ', 1, base});
      append_markup(line, item.secondary_text, base);
      inner.print(0, y, line);
    } else if (show_secondary_) {
      ++y;
    }
  }
}

}  // namespace vexlon::ui
