#pragma once
// The packet table's rows, read from the feed's display list when the table
// draws: row 0 is the header, row r shows the list's entry r - 1. Nothing is
// copied per packet, so listing a million packets costs only the list itself.
// Each draw (or key) reads one frame of the list, fixed when it begins, so rows
// shed meanwhile read as gone instead of as their neighbours; rows are keyed by
// the packet's store number, so the table's selection stays on its packet. The
// LATENCY cell reads what the transaction tracker says of the packet at each
// draw, so a request's row changes as its answer or its timeout comes.
#include <string>
#include <vector>

#include "feed/feed.hpp"
#include "tui/packet_columns.hpp"
#include "tui/time_layout.hpp"
#include "ui/table_data.hpp"

namespace vexlon::tui {

// The absolute TIME layout when the configuration names none: hh:mm:ss.mmm.
inline constexpr std::string_view kClockLayout = "15:04:05.000";

class PacketTableSource : public ui::TableDataSource {
 public:
  explicit PacketTableSource(const feed::Feed& feed, std::vector<PacketColumn> columns = DefaultPacketColumns(),
                             std::string timestamp_layout = std::string(kClockLayout))
      : feed_(feed), columns_(std::move(columns)), layout_(std::move(timestamp_layout)) {}

  // How the TIME column reads; interface thread.
  void SetTimeMode(TimeMode mode) { time_mode_ = mode; }
  TimeMode GetTimeMode() const { return time_mode_; }
  const std::vector<PacketColumn>& Columns() const { return columns_; }

  // Interface thread only, like the table.
  void BeginDraw() const override { frame_ = feed_.Frame(); }

  int RowCount() const override { return static_cast<int>(frame_.size) + 1; }
  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  bool GetCell(int row, int column, ui::TableCell& cell) const override;
  void GetRows(std::span<const int> rows, std::span<ui::TableCell> cells, std::span<char> present) const override;
  bool Keyed() const override { return true; }
  bool RowKey(int row, uint64_t& key) const override;
  int RowOfKey(uint64_t key) const override;

  // What a packet row's TIME cell needs beside the packet: the first listed
  // packet and the one listed before it (either may be null).
  struct TimeContext {
    const radius::Packet* first = nullptr;
    const radius::Packet* previous = nullptr;
  };
  // The cells of a packet row (facts: what the tracker says of it, if
  // anything), and of the header row, one per column.
  void PacketCells(const radius::Packet& packet, const transaction::PacketFacts* facts, const TimeContext& time,
                   std::span<ui::TableCell> cells) const;
  void HeaderCells(std::span<ui::TableCell> cells) const;
  // The TIME cell's text in the current mode.
  std::string TimeText(const radius::Packet& packet, const TimeContext& time) const;

 private:
  // When the feed replaced its list since the frame was taken, the frame
  // moves to the new list: a row's key is looked up where the row is now,
  // never read as gone because its list was rebuilt. True when it moved.
  bool FollowNewList() const;

  const feed::Feed& feed_;
  const std::vector<PacketColumn> columns_;
  const std::string layout_;
  TimeMode time_mode_ = TimeMode::Absolute;
  mutable feed::ListFrame frame_;
};

}  // namespace vexlon::tui
