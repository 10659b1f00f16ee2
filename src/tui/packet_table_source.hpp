#pragma once
// The packet table's rows, read straight from the display list when the table
// draws: row 0 is the header, row r shows display_packets[r - 1]. Nothing is
// copied per packet, so listing a million packets costs only the list itself,
// and a clear or a filter change can never leave a row showing another
// packet's cells.
#include <mutex>

#include "tui/display_state.hpp"
#include "ui/table_data.hpp"

namespace vexlon::tui {

inline constexpr int kPacketColumns = 6;

class PacketTableSource : public ui::TableDataSource {
 public:
  explicit PacketTableSource(const DisplayState& state) : state_(state) {}

  // The App lock is taken once per frame; calls outside a draw (selection
  // moves) take it for themselves. Interface thread only.
  void BeginDraw() const override { frame_lock_ = std::unique_lock(state_.mu); }
  void EndDraw() const override { frame_lock_ = {}; }

  int RowCount() const override;
  int ColumnCount() const override { return kPacketColumns; }
  bool GetCell(int row, int column, ui::TableCell& cell) const override;
  void GetRows(std::span<const int> rows, std::span<ui::TableCell> cells, std::span<char> present) const override;

  // The six cells of a packet row, and of the header row.
  static void PacketCells(const radius::Packet& packet, std::span<ui::TableCell> cells);
  static void HeaderCells(std::span<ui::TableCell> cells);

 private:
  int RowCountLocked() const { return static_cast<int>(state_.display_packets.size()) + 1; }
  bool FillRowLocked(int row, std::span<ui::TableCell> cells) const;

  const DisplayState& state_;
  mutable std::unique_lock<std::mutex> frame_lock_;
};

}  // namespace vexlon::tui
