#include "tui/packet_table_source.hpp"

#include <fmt/format.h>

#include "tui/packet_text.hpp"
#include "ui/color.hpp"

namespace vexlon::tui {
namespace {

constexpr const char* kHeaders[kPacketColumns] = {"TIME", "TYPE", "USER", "NAS", "PORT", "RESULT", "LATENCY"};
constexpr int kHeaderWeights[kPacketColumns] = {0, 1, 1, 1, 1, 1, 0};
constexpr int kRowWeights[kPacketColumns] = {0, 1, 2, 1, 1, 1, 0};
// Latencies line up on their unit, at the table's right edge.
constexpr int kLatencyColumn = 6;

ui::TableCell Plain(std::string text, int expansion) {
  ui::TableCell cell;
  cell.text = std::move(text);
  cell.color = ui::colors::kWhite;
  cell.expansion = expansion;
  return cell;
}

// A coloured word the interface writes itself: markup, never packet text.
ui::TableCell Tagged(std::string_view color, std::string_view word, int expansion) {
  ui::TableCell cell;
  if (!word.empty()) cell.text = fmt::format("[{}]{}", color, word);
  cell.markup = true;
  cell.expansion = expansion;
  return cell;
}

}  // namespace

void PacketTableSource::HeaderCells(std::span<ui::TableCell> cells) {
  for (int c = 0; c < kPacketColumns; ++c) {
    ui::TableCell& cell = cells[static_cast<size_t>(c)];
    cell = ui::TableCell{};
    cell.text = kHeaders[c];
    cell.color = ui::colors::kYellow;
    cell.attrs = ui::AttrBold;
    cell.selectable = false;
    cell.expansion = kHeaderWeights[c];
  }
  cells[kLatencyColumn].align = ui::Align::Right;
}

void PacketTableSource::PacketCells(const radius::Packet& p, const transaction::PacketFacts* facts,
                                    std::span<ui::TableCell> cells) {
  std::string port = p.GetString("NAS-Port-Id");
  if (port.empty()) port = p.GetString("NAS-Port");
  const radius::PacketCode code = p.Code();
  cells[0] = Plain(p.Time().Clock(), kRowWeights[0]);
  cells[1] = Tagged(CodeColorTag(code), ShortCode(code), kRowWeights[1]);
  cells[2] = Plain(Truncate(p.GetString("User-Name"), 25), kRowWeights[2]);
  cells[3] = Plain(p.GetString("NAS-IP-Address"), kRowWeights[3]);
  cells[4] = Plain(Truncate(port, 15), kRowWeights[4]);
  cells[5] = Tagged(ResultColor(code), ResultString(code), kRowWeights[5]);
  const LatencyWord latency = facts != nullptr ? LatencyCell(*facts) : LatencyWord{};
  cells[kLatencyColumn] = Tagged(latency.color, latency.text, kRowWeights[kLatencyColumn]);
  cells[kLatencyColumn].align = ui::Align::Right;
}

bool PacketTableSource::GetCell(int row, int column, ui::TableCell& cell) const {
  if (column < 0 || column >= kPacketColumns) return false;
  ui::TableCell row_cells[kPacketColumns];
  char present[kPacketColumns];
  const int rows[1] = {row};
  GetRows(rows, row_cells, present);
  if (!present[0]) return false;
  cell = std::move(row_cells[column]);
  return true;
}

void PacketTableSource::GetRows(std::span<const int> rows, std::span<ui::TableCell> cells,
                                std::span<char> present) const {
  std::vector<int> indexes(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) indexes[i] = rows[i] - 1;
  const std::vector<feed::Listed> listed = feed_.Rows(frame_, indexes);
  for (size_t i = 0; i < rows.size(); ++i) {
    auto row_cells = cells.subspan(i * kPacketColumns, kPacketColumns);
    bool found = true;
    if (rows[i] == 0) {
      HeaderCells(row_cells);
    } else if (listed[i].packet) {
      const std::optional<transaction::PacketFacts> facts = feed_.FactsOf(listed[i].number);
      PacketCells(*listed[i].packet, facts ? &*facts : nullptr, row_cells);
    } else {
      found = false;
    }
    for (size_t c = 0; c < kPacketColumns; ++c) present[i * kPacketColumns + c] = found ? 1 : 0;
  }
}

bool PacketTableSource::FollowNewList() const {
  const feed::ListFrame now = feed_.Frame();
  if (now.generation == frame_.generation) return false;
  frame_ = now;
  return true;
}

bool PacketTableSource::RowKey(int row, uint64_t& key) const {
  if (row <= 0) return false;
  const int index[1] = {row - 1};
  std::vector<feed::Listed> listed = feed_.Rows(frame_, index);
  if (!listed[0].packet && FollowNewList()) listed = feed_.Rows(frame_, index);
  if (!listed[0].packet) return false;
  key = static_cast<uint64_t>(listed[0].number);
  return true;
}

int PacketTableSource::RowOfKey(uint64_t key) const {
  int index = feed_.IndexOf(frame_, static_cast<int64_t>(key));
  if (index < 0 && FollowNewList()) index = feed_.IndexOf(frame_, static_cast<int64_t>(key));
  return index < 0 ? -1 : index + 1;
}

}  // namespace vexlon::tui
