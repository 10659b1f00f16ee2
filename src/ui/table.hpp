#pragma once
// A table over a TableDataSource that draws only the rows in view: fixed rows at
// the top that never scroll, whole-row selection, column widths from the widest
// cell in view plus the leftover width shared by expansion weight.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/table_data.hpp"
#include "ui/widget.hpp"

namespace vexlon::ui {

class Table : public Widget {
 public:
  void SetDataSource(std::shared_ptr<const TableDataSource> source) { source_ = std::move(source); }
  const std::shared_ptr<const TableDataSource>& DataSource() const { return source_; }

  // Rows at the top that stay in view while the rest scrolls.
  void SetFixedRows(int rows) { fixed_rows_ = rows < 0 ? 0 : rows; }
  // Whole rows can be selected (rows whose cells are all unselectable are
  // skipped); otherwise the movement keys scroll.
  void SetSelectable(bool rows) { selectable_ = rows; }
  // Colours of the selected row (black on aqua unless changed).
  void SetSelectedColors(Color fg, Color bg) { selected_fg_ = fg, selected_bg_ = bg; }
  // Blank columns between two columns (1 unless changed).
  void SetColumnGap(int gap) { gap_ = gap < 0 ? 0 : gap; }

  // The selected row; where the highlight rests once rows exist. -1 when the
  // selection was cleared (its keyed row left) or no row can be selected.
  int SelectedRow();
  // The key of the selected row (keyed sources only).
  std::optional<uint64_t> SelectedKey();
  // Selects row, bringing it into view; reports a change. A row that cannot be
  // selected (a header, one beyond the rows) changes nothing.
  void Select(int row);
  // Selects the row that has this key now (keyed sources), bringing it into
  // view; false, changing nothing, when no row has it. One read of the source,
  // so rows shed meanwhile cannot put the selection on a neighbour.
  bool SelectKey(uint64_t key);
  // Drops the selection: no row is highlighted until a movement key picks one.
  void ClearSelection();

  // Tail mode, for tables whose rows arrive at the bottom: End makes the
  // selection follow every row added after it, with the view kept at the
  // end; any other movement, a Select, a click or the wheel stops it. Off
  // unless allowed here.
  void SetTailable(bool tailable) { tailable_ = tailable; }
  void SetTailing(bool tail);
  bool Tailing() const { return tail_; }
  // Called with the new mode whenever tail mode starts or stops.
  void SetTailChangedFunc(std::function<void(bool)> fn) { tail_changed_ = std::move(fn); }
  // The row drawn at screen line y of the last draw (a mouse click), or -1.
  int RowAtLine(int y) const;

  // The first scrolling row shown (at least the number of fixed rows).
  int RowOffset() const { return offset_; }
  void SetRowOffset(int row) { offset_ = row < 0 ? 0 : row, to_end_ = false, reveal_ = false, top_key_.reset(); }
  void ScrollToBeginning() { SetRowOffset(0); }
  void ScrollToEnd() { to_end_ = true; }

  // Called with (row, column) whenever what is selected changes, whatever
  // moved it: a key, Select, rows that went away under it, or the first row
  // arriving where the highlight rests. For a keyed source "what" is the key
  // (a row that only moved is no change); row is -1 when nothing is selected.
  void SetSelectionChangedFunc(std::function<void(int, int)> fn) { changed_ = std::move(fn); }
  // Called with (row, column) on Enter.
  void SetSelectedFunc(std::function<void(int, int)> fn) { selected_ = std::move(fn); }

  // Up, Down, PgUp, PgDn, Home and End move the selection (or scroll); Enter
  // reports the selected row.
  bool HandleKey(const Key& key) override;
  // A click selects the row under it; the wheel
  // scrolls the view three rows, leaving the selection where it is.
  bool HandleMouse(const Mouse& mouse) override;
  // Brings the selection in line with the rows before a draw, reporting a
  // change, so the handler's updates to other widgets land in the same frame.
  void Prepare() override;

  // Column widths of the last draw.
  const std::vector<int>& ColumnWidths() const { return widths_; }
  // Rows read from the data source by the last draw.
  const std::vector<int>& RowsDrawn() const { return rows_in_view_; }

 protected:
  void DrawContent(Region& inner) override;

 private:
  int RowCount() const { return source_ ? source_->RowCount() : 0; }
  bool RowSelectable(int row) const;
  int FindSelectable(int from, int step) const;
  void NormalizeSelection();
  // In tail mode: the selection onto the last selectable row, the view to the end.
  void FollowTail();
  void ReportSelection();
  void MoveSelection(int row);
  bool Keyed() const { return source_ && source_->Keyed(); }
  bool HandleKeyInFrame(const Key& key);
  // Keyed sources: the offset follows the row that was on top, and is noted
  // again once moved.
  void SyncOffset();
  void AnchorOffset();
  void LayoutColumns(int width, int columns);

  std::shared_ptr<const TableDataSource> source_;
  int fixed_rows_ = 0;
  bool selectable_ = false;
  Color selected_fg_ = colors::kBlack;
  Color selected_bg_ = colors::kAqua;
  int gap_ = 1;
  int selected_row_ = 0;
  std::optional<uint64_t> selected_key_;  // keyed sources: what is selected
  bool cleared_ = false;                  // nothing selected until a key moves
  std::optional<uint64_t> top_key_;       // keyed sources: the first scrolling row in view
  int reported_row_ = -1;
  std::optional<uint64_t> reported_key_;
  int offset_ = 0;
  bool to_end_ = false;
  bool reveal_ = false;
  int page_ = 1;
  std::function<void(int, int)> changed_;
  std::function<void(int, int)> selected_;
  bool tailable_ = false;
  bool tail_ = false;
  std::function<void(bool)> tail_changed_;
  int inner_top_ = 0;  // the canvas line of the first row drawn

  // Reused between draws.
  mutable TableCell scratch_;
  std::vector<TableCell> cells_;
  std::vector<char> present_;
  std::vector<int> rows_in_view_;
  std::vector<std::vector<Glyph>> glyphs_;
  std::vector<Align> aligns_;
  std::vector<int> widths_;
  std::vector<int> expansions_;
};

}  // namespace vexlon::ui
