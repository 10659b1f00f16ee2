#pragma once
// A table over a TableDataSource that draws only the rows in view: fixed rows at
// the top that never scroll, whole-row selection, column widths from the widest
// cell in view plus the leftover width shared by expansion weight.
#include <functional>
#include <memory>
#include <vector>

#include "ui/table_data.hpp"
#include "ui/widget.hpp"

namespace vexlon::ui {

class Table : public Widget {
 public:
  void set_data_source(std::shared_ptr<const TableDataSource> source) { source_ = std::move(source); }
  const std::shared_ptr<const TableDataSource>& data_source() const { return source_; }

  // Rows at the top that stay in view while the rest scrolls.
  void set_fixed_rows(int rows) { fixed_rows_ = rows < 0 ? 0 : rows; }
  // Whole rows can be selected (rows whose cells are all unselectable are
  // skipped); otherwise the movement keys scroll.
  void set_selectable(bool rows) { selectable_ = rows; }
  // Colours of the selected row (black on aqua unless changed).
  void set_selected_colors(Color fg, Color bg) { selected_fg_ = fg, selected_bg_ = bg; }
  // Blank columns between two columns (1 unless changed).
  void set_column_gap(int gap) { gap_ = gap < 0 ? 0 : gap; }

  // The selected row; where the highlight rests once rows exist.
  int selected_row();
  // Selects row, bringing it into view; reports a change of row.
  void select(int row);

  // The first scrolling row shown (at least the number of fixed rows).
  int row_offset() const { return offset_; }
  void set_row_offset(int row) { offset_ = row < 0 ? 0 : row, to_end_ = false, reveal_ = false; }
  void scroll_to_beginning() { set_row_offset(0); }
  void scroll_to_end() { to_end_ = true; }

  // Called with (row, column) whenever the selected row changes.
  void set_selection_changed_func(std::function<void(int, int)> fn) { changed_ = std::move(fn); }
  // Called with (row, column) on Enter.
  void set_selected_func(std::function<void(int, int)> fn) { selected_ = std::move(fn); }

  // Up, Down, PgUp, PgDn, Home and End move the selection (or scroll); Enter
  // reports the selected row.
  bool handle_key(const Key& key) override;

  // Column widths of the last draw.
  const std::vector<int>& column_widths() const { return widths_; }
  // Rows read from the data source by the last draw.
  const std::vector<int>& rows_drawn() const { return rows_in_view_; }

 protected:
  void draw_content(Region& inner) override;

 private:
  int row_count() const { return source_ ? source_->row_count() : 0; }
  bool row_selectable(int row) const;
  int find_selectable(int from, int step) const;
  void normalize_selection();
  void move_selection(int row);
  void layout_columns(int width, int columns);

  std::shared_ptr<const TableDataSource> source_;
  int fixed_rows_ = 0;
  bool selectable_ = false;
  Color selected_fg_ = colors::black;
  Color selected_bg_ = colors::aqua;
  int gap_ = 1;
  int selected_row_ = 0;
  int offset_ = 0;
  bool to_end_ = false;
  bool reveal_ = false;
  int page_ = 1;
  std::function<void(int, int)> changed_;
  std::function<void(int, int)> selected_;

  // Reused between draws.
  mutable TableCell scratch_;
  std::vector<int> rows_in_view_;
  std::vector<std::vector<Glyph>> glyphs_;
  std::vector<Align> aligns_;
  std::vector<int> widths_;
  std::vector<int> expansions_;
};

}  // namespace vexlon::ui
