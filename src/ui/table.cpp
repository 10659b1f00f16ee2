#include "ui/table.hpp"

#include <algorithm>

#include "ui/markup.hpp"

namespace vexlon::ui {

bool Table::RowSelectable(int row) const {
  if (!source_ || row < 0 || row >= source_->RowCount()) return false;
  int columns = source_->ColumnCount();
  for (int c = 0; c < columns; ++c) {
    if (source_->GetCell(row, c, scratch_) && scratch_.selectable) return true;
  }
  return false;
}

// The first selectable row from `from` on in direction step, or -1.
int Table::FindSelectable(int from, int step) const {
  int n = RowCount();
  for (int r = from; r >= 0 && r < n; r += step) {
    if (RowSelectable(r)) return r;
  }
  return -1;
}

namespace {

// Brackets a series of reads from the source (a draw, a key).
struct Frame {
  const TableDataSource* source;
  explicit Frame(const TableDataSource* s) : source(s) {
    if (source) source->BeginDraw();
  }
  ~Frame() {
    if (source) source->EndDraw();
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
};

}  // namespace

// Puts the selection where it belongs now: on its keyed row wherever that row
// went, or cleared when it went away; otherwise on the first selectable row at
// or after the selected one, so a table whose header cannot be selected shows
// its first data row selected. Any change of what is selected is reported.
void Table::NormalizeSelection() {
  if (!selectable_) return;
  FollowTail();
  if (Keyed() && selected_key_) {
    const int row = source_->RowOfKey(*selected_key_);
    if (row >= 0) {
      // The key decides: its row is where the selection is, whatever else a
      // read of the rows meanwhile says.
      selected_row_ = row;
      ReportSelection();
      return;
    }
    selected_key_.reset();
    cleared_ = true;
  }
  // Counted after the lookup: a source may have moved to newer rows for it.
  const int n = RowCount();
  if (!cleared_ && n > 0) {
    // A selection the rows shrank away from is brought back into view.
    if (selected_row_ >= n) reveal_ = true;
    int row = std::clamp(selected_row_, 0, n - 1);
    if (!RowSelectable(row)) {
      int down = FindSelectable(row + 1, 1);
      int found = down >= 0 ? down : FindSelectable(row - 1, -1);
      if (found >= 0) row = found;
    }
    selected_row_ = row;
    if (Keyed()) {
      uint64_t key = 0;
      if (RowSelectable(row) && source_->RowKey(row, key)) {
        selected_key_ = key;
      } else {
        selected_key_.reset();
      }
    }
  }
  ReportSelection();
}

void Table::FollowTail() {
  if (!tail_) return;
  const int last = FindSelectable(RowCount() - 1, -1);
  if (last < 0) return;
  uint64_t key = 0;
  if (Keyed() && !source_->RowKey(last, key)) return;
  cleared_ = false;
  selected_row_ = last;
  if (Keyed()) selected_key_ = key;
  to_end_ = true;
}

void Table::SetTailing(bool tail) {
  tail = tail && tailable_ && selectable_;
  if (tail == tail_) return;
  tail_ = tail;
  if (tail_changed_) tail_changed_(tail_);
}

int Table::RowAtLine(int y) const {
  const int line = y - inner_top_;
  if (line < 0 || line >= static_cast<int>(rows_in_view_.size())) return -1;
  return rows_in_view_[static_cast<size_t>(line)];
}

void Table::ReportSelection() {
  int row = -1;
  if (selectable_ && !cleared_ && ((Keyed() && selected_key_) || RowSelectable(selected_row_))) row = selected_row_;
  const std::optional<uint64_t> key = Keyed() ? selected_key_ : std::nullopt;
  if (Keyed() ? key == reported_key_ : row == reported_row_) {
    reported_row_ = row;
    return;
  }
  reported_row_ = row;
  reported_key_ = key;
  if (changed_) changed_(row, 0);
}

int Table::SelectedRow() {
  Frame frame(source_.get());
  NormalizeSelection();
  return reported_row_;
}

std::optional<uint64_t> Table::SelectedKey() {
  Frame frame(source_.get());
  NormalizeSelection();
  return selected_key_;
}

void Table::Prepare() {
  Frame frame(source_.get());
  NormalizeSelection();
}

void Table::MoveSelection(int row) {
  reveal_ = true;
  cleared_ = false;
  selected_row_ = row;
  if (Keyed()) {
    uint64_t key = 0;
    if (source_->RowKey(row, key)) {
      selected_key_ = key;
    } else {
      selected_key_.reset();
    }
  }
  ReportSelection();
}

void Table::Select(int row) {
  Frame frame(source_.get());
  // The header, or a row beyond the rows there are, selects nothing.
  if (!RowSelectable(row)) return;
  SetTailing(false);
  MoveSelection(row);
}

bool Table::SelectKey(uint64_t key) {
  Frame frame(source_.get());
  if (!Keyed()) return false;
  const int row = source_->RowOfKey(key);
  if (!RowSelectable(row)) return false;
  SetTailing(false);
  MoveSelection(row);
  return true;
}

void Table::ClearSelection() {
  selected_key_.reset();
  cleared_ = true;
  ReportSelection();
}

bool Table::HandleKey(const Key& key) {
  Frame frame(source_.get());
  return HandleKeyInFrame(key);
}

bool Table::HandleKeyInFrame(const Key& key) {
  int n = RowCount();
  if (!selectable_) {
    switch (key.code) {
      case KeyCode::Up:
        offset_ -= 1;
        break;
      case KeyCode::Down:
        offset_ += 1;
        break;
      case KeyCode::PageUp:
        offset_ -= page_;
        break;
      case KeyCode::PageDown:
        offset_ += page_;
        break;
      case KeyCode::Home:
        ScrollToBeginning();
        break;
      case KeyCode::End:
        ScrollToEnd();
        break;
      default:
        return false;
    }
    offset_ = std::max(offset_, 0);
    return true;
  }
  SyncOffset();
  NormalizeSelection();
  // With nothing selected, a movement picks the top row in view first.
  if (cleared_ && key.code != KeyCode::Home && key.code != KeyCode::End && key.code != KeyCode::Enter) {
    SetTailing(false);
    const int top = FindSelectable(std::max(offset_, fixed_rows_), 1);
    if (top >= 0) MoveSelection(top);
    AnchorOffset();
    return true;
  }
  int row = selected_row_;
  auto nearest = [&](int target, int step) {
    int found = FindSelectable(target, step);
    return found >= 0 ? found : FindSelectable(target - step, -step);
  };
  switch (key.code) {
    case KeyCode::Up:
      row = FindSelectable(row - 1, -1);
      break;
    case KeyCode::Down:
      row = FindSelectable(row + 1, 1);
      break;
    case KeyCode::PageUp:
      row = nearest(std::max(row - page_, 0), -1);
      offset_ = std::max(offset_ - page_, 0);
      break;
    case KeyCode::PageDown:
      row = nearest(std::min(row + page_, n - 1), 1);
      offset_ += page_;
      break;
    case KeyCode::Home:
      row = FindSelectable(0, 1);
      ScrollToBeginning();
      break;
    case KeyCode::End:
      row = FindSelectable(n - 1, -1);
      break;
    case KeyCode::Enter:
      if (selected_ && !cleared_ && RowSelectable(row)) selected_(row, 0);
      return true;
    default:
      return false;
  }
  // End follows new rows from now on; any other movement stops following.
  // (Only End: a selection that merely reached the last row stays put, so
  // browsing a list that grows never turns into following it by accident.)
  // Set before the move: the handler told of it may read the selection back.
  SetTailing(key.code == KeyCode::End);
  if (row >= 0) MoveSelection(row);
  if (tail_) to_end_ = true;
  AnchorOffset();
  return true;
}

bool Table::HandleMouse(const Mouse& mouse) {
  Frame frame(source_.get());
  switch (mouse.button) {
    case Mouse::Button::Left: {
      const int row = RowAtLine(mouse.y);
      if (!selectable_ || !RowSelectable(row)) return false;
      SetTailing(false);
      MoveSelection(row);
      AnchorOffset();
      return true;
    }
    case Mouse::Button::WheelUp:
    case Mouse::Button::WheelDown: {
      // Scrolling away from the end stops following it.
      SetTailing(false);
      SyncOffset();
      const int step = mouse.button == Mouse::Button::WheelUp ? -kWheelRows : kWheelRows;
      offset_ = std::clamp(offset_ + step, fixed_rows_, std::max(fixed_rows_, RowCount() - page_));
      to_end_ = false;
      reveal_ = false;
      AnchorOffset();
      return true;
    }
    default:
      return false;
  }
}

void Table::SyncOffset() {
  if (!Keyed() || !top_key_ || to_end_) return;
  const int top = source_->RowOfKey(*top_key_);
  if (top >= 0) offset_ = top;
}

void Table::AnchorOffset() {
  top_key_.reset();
  uint64_t key = 0;
  if (Keyed() && offset_ < RowCount() && source_->RowKey(offset_, key)) top_key_ = key;
}

// Every column as wide as its widest cell in view; what is left over goes to
// the columns in proportion to their expansion, each share rounded down and the
// remainder passed on to the columns after it, so the shares add up exactly.
void Table::LayoutColumns(int width, int columns) {
  int used = 0;
  int total_expansion = 0;
  for (int c = 0; c < columns; ++c) {
    used += widths_[static_cast<size_t>(c)];
    total_expansion += expansions_[static_cast<size_t>(c)];
  }
  used += gap_ * std::max(columns - 1, 0);
  int left = width - used;
  if (left <= 0 || total_expansion <= 0) return;
  for (int c = 0; c < columns && total_expansion > 0; ++c) {
    int e = expansions_[static_cast<size_t>(c)];
    if (e <= 0) continue;
    int share = left * e / total_expansion;
    widths_[static_cast<size_t>(c)] += share;
    left -= share;
    total_expansion -= e;
  }
}

void Table::DrawContent(Region& inner) {
  if (!source_) return;
  // One consistent state of the source for the whole frame.
  Frame frame(source_.get());

  // The view keeps its first row while rows above it are shed.
  SyncOffset();
  NormalizeSelection();
  const int n = RowCount();
  int columns = source_->ColumnCount();
  int height = inner.Height();
  int fixed = std::min({fixed_rows_, n, height});
  int visible = std::max(height - fixed, 0);
  page_ = std::max(visible, 1);
  if (reveal_ && selectable_ && !cleared_ && selected_row_ >= fixed_rows_) {
    if (selected_row_ < offset_) offset_ = selected_row_;
    if (selected_row_ >= offset_ + visible) offset_ = selected_row_ - visible + 1;
  }
  reveal_ = false;
  if (to_end_) {
    offset_ = n - visible;
    to_end_ = false;
  }
  offset_ = std::clamp(offset_, fixed_rows_, std::max(fixed_rows_, n - visible));
  AnchorOffset();

  inner_top_ = inner.Area().y;
  rows_in_view_.clear();
  for (int r = 0; r < fixed; ++r) rows_in_view_.push_back(r);
  for (int r = offset_; r < n && r < offset_ + visible; ++r) rows_in_view_.push_back(r);

  size_t slots = rows_in_view_.size() * static_cast<size_t>(columns);
  if (glyphs_.size() < slots) glyphs_.resize(slots);
  if (aligns_.size() < slots) aligns_.resize(slots);
  if (cells_.size() < slots) cells_.resize(slots);
  if (present_.size() < slots) present_.resize(slots);
  source_->GetRows(rows_in_view_, std::span(cells_).first(slots), std::span(present_).first(slots));

  widths_.assign(static_cast<size_t>(columns), 0);
  expansions_.assign(static_cast<size_t>(columns), 0);
  Style base = BaseStyle();
  int highlight_index = -1;
  for (size_t i = 0; i < rows_in_view_.size(); ++i) {
    for (int c = 0; c < columns; ++c) {
      size_t slot = i * static_cast<size_t>(columns) + static_cast<size_t>(c);
      auto& glyphs = glyphs_[slot];
      glyphs.clear();
      aligns_[slot] = Align::Left;
      if (!present_[slot]) continue;
      const TableCell& cell = cells_[slot];
      if (selectable_ && !cleared_ && cell.selectable && rows_in_view_[i] == selected_row_)
        highlight_index = static_cast<int>(i);
      Style style{cell.color.IsDefault() ? base.fg : cell.color, base.bg, cell.attrs};
      if (cell.markup) {
        AppendMarkup(glyphs, cell.text, style);
      } else {
        AppendGlyphs(glyphs, cell.text, style);
      }
      aligns_[slot] = cell.align;
      widths_[static_cast<size_t>(c)] = std::max(widths_[static_cast<size_t>(c)], GlyphsWidth(glyphs));
      expansions_[static_cast<size_t>(c)] = std::max(expansions_[static_cast<size_t>(c)], cell.expansion);
    }
  }
  LayoutColumns(inner.Width(), columns);

  int row_width = gap_ * std::max(columns - 1, 0);
  for (int w : widths_) row_width += w;
  for (size_t i = 0; i < rows_in_view_.size(); ++i) {
    int y = static_cast<int>(i);
    int x = 0;
    for (int c = 0; c < columns; ++c) {
      size_t slot = i * static_cast<size_t>(columns) + static_cast<size_t>(c);
      int w = widths_[static_cast<size_t>(c)];
      const auto& glyphs = glyphs_[slot];
      int text = GlyphsWidth(glyphs);
      int pad = aligns_[slot] == Align::Right ? w - text : aligns_[slot] == Align::Center ? (w - text) / 2 : 0;
      Region cell = inner.Sub(x, y, w, 1);
      cell.Print(pad, 0, glyphs);
      x += w + gap_;
    }
    if (y == highlight_index) inner.Recolor(0, y, row_width, selected_fg_, selected_bg_);
  }
}

}  // namespace vexlon::ui
