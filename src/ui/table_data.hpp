#pragma once
// Where a Table gets its rows: the data-source interface the table reads the
// rows in view through at every draw (the table never owns or copies the data),
// the cell record, and TableCells, a plain in-memory source for small tables.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/style.hpp"

namespace vexlon::ui {

enum class Align : uint8_t { Left, Center, Right };

struct TableCell {
  // Shown as written (brackets and control characters visible) unless markup
  // is set: only fixed labels should set it, never text that came from outside.
  std::string text;
  bool markup = false;
  Color color;  // text colour; the default colour takes the table's
  uint8_t attrs = AttrNone;
  bool selectable = true;
  // Share of the width left over once every column is as wide as its widest
  // cell in view; a column takes the largest expansion among its cells in view.
  int expansion = 0;
  Align align = Align::Left;
};

class TableDataSource {
 public:
  virtual ~TableDataSource() = default;

  // A table brackets every series of reads (a draw, a key) with these two calls
  // (interface thread), so a source that other threads change can fix what it
  // shows for that series: the row count cannot move under the rows drawn.
  virtual void BeginDraw() const {}
  virtual void EndDraw() const {}

  virtual int RowCount() const = 0;
  // A source whose rows come and go under the table (a live list that sheds its
  // oldest rows, sessions that arrive above others) gives each row a key that
  // stays with it. The table then holds its selection and its scroll position
  // by key: the highlight stays on the same item, and when the item leaves, the
  // selection is cleared rather than moved onto a neighbour.
  virtual bool Keyed() const { return false; }
  // The key of a row; false when the row has none (a header).
  virtual bool RowKey(int /*row*/, uint64_t& /*key*/) const { return false; }
  // The row that has the key now, or -1.
  virtual int RowOfKey(uint64_t /*key*/) const { return -1; }
  virtual int ColumnCount() const = 0;
  // Fills cell for (row, column); false when there is no cell there (drawn
  // empty, zero width, not selectable).
  virtual bool GetCell(int row, int column, TableCell& cell) const = 0;
  // The cells of every row in rows, ColumnCount() of them per row, row after
  // row; present[i] says whether cells[i] exists. The table's one call per draw
  // for the rows in view; sources that can produce a whole row at once (or
  // look rows up under a lock) override it.
  virtual void GetRows(std::span<const int> rows, std::span<TableCell> cells, std::span<char> present) const;
};

// Cells kept in memory, row by row.
class TableCells : public TableDataSource {
 public:
  void SetCell(int row, int column, TableCell cell);
  // Removes every row.
  void Clear() {
    rows_.clear();
    columns_ = 0;
  }
  // Removes the rows from `row` on.
  void Truncate(int row);

  int RowCount() const override { return static_cast<int>(rows_.size()); }
  int ColumnCount() const override { return columns_; }
  bool GetCell(int row, int column, TableCell& cell) const override;

 private:
  struct Slot {
    TableCell cell;
    bool set = false;
  };
  std::vector<std::vector<Slot>> rows_;
  int columns_ = 0;
};

}  // namespace vexlon::ui
