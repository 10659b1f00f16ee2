#pragma once
// A selectable list of items, each a main line (markup) with an optional
// secondary line under it, an optional one-key shortcut and an action.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/widget.hpp"

namespace vexlon::ui {

struct ListItem {
  std::string main_text;       // markup when the list's markup is on
  std::string secondary_text;  // markup when the list's markup is on
  char32_t shortcut = 0;       // 0 for none
  std::function<void()> selected;
};

class List : public Widget {
 public:
  void AddItem(std::string main_text, std::string secondary_text, char32_t shortcut, std::function<void()> selected);
  void Clear();
  int ItemCount() const { return static_cast<int>(items_.size()); }
  const ListItem& Item(int index) const { return items_[static_cast<size_t>(index)]; }

  int CurrentItem() const { return current_; }
  void SetCurrentItem(int index);

  void SetShowSecondaryText(bool on) { show_secondary_ = on; }
  // Interpret colour-tag markup in the items (off by default, so text from
  // outside shows as written; turn it on only for fixed labels).
  void SetMarkup(bool on) { markup_ = on; }
  // Highlight the selected main line across the whole width, not just its text.
  void SetHighlightFullLine(bool on) { full_line_ = on; }
  void SetSelectedBackgroundColor(Color c) { selected_bg_ = c; }

  // Called with the index when an item is chosen (Enter, space, its shortcut),
  // after the item's own action.
  void SetSelectedFunc(std::function<void(int)> fn) { selected_ = std::move(fn); }
  // Called with the new index whenever the selection moves.
  void SetChangedFunc(std::function<void(int)> fn) { changed_ = std::move(fn); }
  // Called on Escape.
  void SetDoneFunc(std::function<void()> fn) { done_ = std::move(fn); }

  // Up, Down, Backtab, PgUp, PgDn, Home and End move the selection (Up on the
  // first item goes to the last, Down on the last to the first); Enter or space
  // chooses the selected item, a shortcut key its item; Escape is done.
  bool HandleKey(const Key& key) override;
  // A click makes the item under it the current one; the wheel moves by one.
  bool HandleMouse(const Mouse& mouse) override;

 protected:
  void DrawContent(Region& inner) override;

 private:
  void MoveTo(int index);
  void Choose(int index);
  void AppendText(std::vector<Glyph>& out, std::string_view text, Style style) const;
  int RowsPerItem() const { return show_secondary_ ? 2 : 1; }

  std::vector<ListItem> items_;
  int current_ = 0;
  int offset_ = 0;        // first item shown
  int inner_top_ = 0;     // the canvas line of the first item shown
  int inner_height_ = 0;  // and how many lines the items have
  int page_ = 1;          // items that fit
  bool show_secondary_ = true;
  bool markup_ = false;
  bool full_line_ = false;
  Color selected_bg_ = colors::kTeal;
  std::function<void(int)> selected_;
  std::function<void(int)> changed_;
  std::function<void()> done_;
};

}  // namespace vexlon::ui
