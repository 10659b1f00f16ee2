#pragma once
// Where a Table gets its rows: the data-source interface the table reads the
// rows in view through at every draw (the table never owns or copies the data),
// the cell record, and TableCells, a plain in-memory source for small tables.
#include <string>
#include <vector>

#include "ui/style.hpp"

namespace vexlon::ui {

enum class Align : uint8_t { Left, Center, Right };

struct TableCell {
  std::string text;  // markup
  Color color;       // text colour; the default colour takes the table's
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
  virtual int RowCount() const = 0;
  virtual int ColumnCount() const = 0;
  // Fills cell for (row, column); false when there is no cell there (drawn
  // empty, zero width, not selectable). Called only for rows in view.
  virtual bool GetCell(int row, int column, TableCell& cell) const = 0;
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
