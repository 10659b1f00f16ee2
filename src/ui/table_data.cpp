/*
 * Keeps cells for the in-memory source in rows that grow as cells are set, and gives the default
 * batch read that other sources inherit, asking GetCell for each cell in turn.
 */
#include "ui/table_data.hpp"

#include <algorithm>

namespace vexlon::ui {

void TableCells::SetCell(int row, int column, TableCell cell) {
  if (row < 0 || column < 0) return;
  if (static_cast<size_t>(row) >= rows_.size()) rows_.resize(static_cast<size_t>(row) + 1);
  auto& cells = rows_[static_cast<size_t>(row)];
  // Growing to column+1 leaves the slots in between unset; setting column 5 makes ColumnCount at
  // least 6, and only Clear lowers it.
  if (static_cast<size_t>(column) >= cells.size()) cells.resize(static_cast<size_t>(column) + 1);
  cells[static_cast<size_t>(column)] = Slot{std::move(cell), true};
  columns_ = std::max(columns_, column + 1);
}

void TableCells::Truncate(int row) {
  if (row >= 0 && static_cast<size_t>(row) < rows_.size()) rows_.resize(static_cast<size_t>(row));
}

void TableDataSource::GetRows(std::span<const int> rows, std::span<TableCell> cells, std::span<char> present) const {
  const auto columns = static_cast<size_t>(ColumnCount());
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t c = 0; c < columns; ++c) {
      // Slots run row after row, ColumnCount per row: with 4 columns, row 2 column 1 is slot 9.
      size_t slot = i * columns + c;
      cells[slot] = TableCell{};
      present[slot] = GetCell(rows[i], static_cast<int>(c), cells[slot]) ? 1 : 0;
    }
  }
}

bool TableCells::GetCell(int row, int column, TableCell& cell) const {
  if (row < 0 || column < 0 || static_cast<size_t>(row) >= rows_.size()) return false;
  const auto& cells = rows_[static_cast<size_t>(row)];
  if (static_cast<size_t>(column) >= cells.size() || !cells[static_cast<size_t>(column)].set) return false;
  cell = cells[static_cast<size_t>(column)].cell;
  return true;
}

}  // namespace vexlon::ui
