/*
 * Keeps items_, the selection current_ and the scroll offset_. Keys and the mouse move the
 * selection through MoveTo, which calls changed_ only on a real move; Choose then runs the item's
 * action and selected_. DrawContent recomputes page_, clamps current_ and offset_, and records
 * inner_top_ and inner_height_, so paging and clicks use the figures from the last draw. Each item
 * takes one row, or two while secondary text is shown.
 */
#include "ui/list.hpp"

#include <algorithm>

#include "ui/markup.hpp"
#include "util/text.hpp"

namespace vexlon::ui {
namespace {

// Colour of the "(x)" shortcut labels.
constexpr Color kShortcutColor = colors::kYellow;

}  // namespace

void List::AppendText(std::vector<Glyph>& out, std::string_view text, Style style) const {
  if (markup_) {
    AppendMarkup(out, text, style);
  } else {
    AppendGlyphs(out, text, style);
  }
}

void List::AddItem(std::string main_text, std::string secondary_text, char32_t shortcut,
                   std::function<void()> selected) {
  items_.push_back({std::move(main_text), std::move(secondary_text), shortcut, std::move(selected)});
}

// Resets the selection and scroll without a change notice.
void List::Clear() {
  items_.clear();
  current_ = 0;
  offset_ = 0;
}

// Out-of-range indices are clamped: 10 in a 3-item list selects item 2. On an empty list nothing
// happens.
void List::SetCurrentItem(int index) {
  if (items_.empty()) return;
  MoveTo(std::clamp(index, 0, ItemCount() - 1));
}

// Nothing is sent when the index is unchanged, so Home on the first item is silent.
void List::MoveTo(int index) {
  if (index == current_) return;
  current_ = index;
  if (changed_) changed_(index);
}

void List::Choose(int index) {
  // The selection moves first, so changed_ runs before the item's action.
  MoveTo(index);
  // The action may change the list; hold the item's action by value.
  auto action = items_[static_cast<size_t>(index)].selected;
  if (action) action();
  if (selected_) selected_(index);
}

bool List::HandleKey(const Key& key) {
  int n = ItemCount();
  // Escape is handled even by an empty list.
  if (key.code == KeyCode::Escape) {
    if (done_) done_();
    return true;
  }
  if (n == 0) return false;
  int last = n - 1;
  switch (key.code) {
    case KeyCode::Up:
    case KeyCode::Backtab:
      MoveTo(current_ > 0 ? current_ - 1 : last);
      return true;
    case KeyCode::Down:
      MoveTo(current_ < last ? current_ + 1 : 0);
      return true;
    case KeyCode::PageUp:
      // page_ comes from the last draw and is 1 before any draw.
      MoveTo(std::max(current_ - page_, 0));
      return true;
    case KeyCode::PageDown:
      MoveTo(std::min(current_ + page_, last));
      return true;
    case KeyCode::Home:
      MoveTo(0);
      return true;
    case KeyCode::End:
      MoveTo(last);
      return true;
    case KeyCode::Enter:
      Choose(current_);
      return true;
    case KeyCode::Rune:
      if (key.alt) return false;
      if (key.rune == U' ') {
        Choose(current_);
        return true;
      }
      // The first item whose shortcut equals the rune wins; the comparison is exact, so case
      // matters.
      for (int i = 0; i < n; ++i) {
        if (items_[static_cast<size_t>(i)].shortcut != 0 && items_[static_cast<size_t>(i)].shortcut == key.rune) {
          Choose(i);
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

bool List::HandleMouse(const Mouse& mouse) {
  const int n = ItemCount();
  if (n == 0) return false;
  switch (mouse.button) {
    case Mouse::Button::Left: {
      if (mouse.y < inner_top_ || mouse.y >= inner_top_ + inner_height_) return false;
      // With inner_top_ 5, two rows per item and offset_ 3, a click at y 10 picks 3 + 5 / 2 = 4.
      const int index = offset_ + (mouse.y - inner_top_) / RowsPerItem();
      if (index >= n) return false;
      MoveTo(index);
      return true;
    }
    // Unlike Up and Down, the wheel stops at the ends and does not wrap.
    case Mouse::Button::WheelUp:
      MoveTo(std::max(current_ - 1, 0));
      return true;
    case Mouse::Button::WheelDown:
      MoveTo(std::min(current_ + 1, n - 1));
      return true;
    default:
      return false;
  }
}

void List::DrawContent(Region& inner) {
  inner_top_ = inner.Area().y;
  inner_height_ = inner.Height();
  int n = ItemCount();
  page_ = std::max(inner.Height() / RowsPerItem(), 1);
  // Clamping here covers items removed since current_ was set.
  current_ = n == 0 ? 0 : std::clamp(current_, 0, n - 1);
  if (current_ < offset_) offset_ = current_;
  // Keeps the selection on screen: with page_ 4, current_ 9 and offset_ 2, offset_ becomes 6; the
  // clamp after it fills the last page when there are enough items.
  if (current_ >= offset_ + page_) offset_ = current_ - page_ + 1;
  offset_ = std::clamp(offset_, 0, std::max(n - page_, 0));

  // Shortcuts show as "(1) " before the main line; items without one are
  // indented alike so the main lines stay aligned.
  bool any_shortcut = std::any_of(items_.begin(), items_.end(), [](const ListItem& i) { return i.shortcut != 0; });
  Style base = BaseStyle();
  std::vector<Glyph> line;
  int y = 0;
  for (int i = offset_; i < n && y < inner.Height(); ++i, ++y) {
    const ListItem& item = items_[static_cast<size_t>(i)];
    line.clear();
    if (any_shortcut) {
      std::string label;
      if (item.shortcut != 0) {
        label = "(";
        util::AppendUTF8(label, item.shortcut);
        label += ")";
      }
      // Padded to four columns: "(1)" takes three and gets one space, and an item without a
      // shortcut gets four.
      AppendGlyphs(line, label, base.WithFg(kShortcutColor));
      while (GlyphsWidth(line) < 4) line.push_back({U' ', 1, base});
    }
    AppendText(line, item.main_text, base);
    // Only the main line is highlighted; the secondary line keeps the base background.
    if (i == current_) {
      for (auto& g : line) g.style.bg = selected_bg_;
      if (full_line_) inner.Sub(0, y, inner.Width(), 1).Fill(base.WithBg(selected_bg_));
    }
    inner.Print(0, y, line);
    // A secondary line that would fall below the bottom is not drawn, but y still advances so the
    // loop ends.
    if (show_secondary_ && y + 1 < inner.Height()) {
      ++y;
      line.clear();
      if (any_shortcut) line.assign(4, Glyph{U' ', 1, base});
      AppendText(line, item.secondary_text, base);
      inner.Print(0, y, line);
    } else if (show_secondary_) {
      ++y;
    }
  }
}

}  // namespace vexlon::ui
