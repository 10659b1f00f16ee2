#pragma once
// The packet table's rows, read from the feed's display list when the table
// draws: row 0 is the header, row r shows the list's entry r - 1. Nothing is
// copied per packet, so listing a million packets costs only the list itself.
// Each draw (or key) reads one frame of the list, fixed when it begins, so rows
// shed meanwhile read as gone instead of as their neighbours; rows are keyed by
// the packet's store number, so the table's selection stays on its packet. The
// LATENCY cell reads what the transaction tracker says of the packet at each
// draw, so a request's row changes as its answer or its timeout comes.
#include "feed/feed.hpp"
#include "ui/table_data.hpp"

namespace vexlon::tui {

inline constexpr int kPacketColumns = 7;

class PacketTableSource : public ui::TableDataSource {
 public:
  explicit PacketTableSource(const feed::Feed& feed) : feed_(feed) {}

  // Interface thread only, like the table.
  void BeginDraw() const override { frame_ = feed_.Frame(); }

  int RowCount() const override { return static_cast<int>(frame_.size) + 1; }
  int ColumnCount() const override { return kPacketColumns; }
  bool GetCell(int row, int column, ui::TableCell& cell) const override;
  void GetRows(std::span<const int> rows, std::span<ui::TableCell> cells, std::span<char> present) const override;
  bool Keyed() const override { return true; }
  bool RowKey(int row, uint64_t& key) const override;
  int RowOfKey(uint64_t key) const override;

  // The seven cells of a packet row (facts: what the tracker says of it, if
  // anything), and of the header row.
  static void PacketCells(const radius::Packet& packet, const transaction::PacketFacts* facts,
                          std::span<ui::TableCell> cells);
  static void HeaderCells(std::span<ui::TableCell> cells);

 private:
  // When the feed replaced its list since the frame was taken, the frame
  // moves to the new list: a row's key is looked up where the row is now,
  // never read as gone because its list was rebuilt. True when it moved.
  bool FollowNewList() const;

  const feed::Feed& feed_;
  mutable feed::ListFrame frame_;
};

}  // namespace vexlon::tui
