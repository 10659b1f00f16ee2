/*
 * Supplies the packet table's cells on demand from the feed's display list. BeginDraw fixes
 * frame_. GetRows then reads every requested row from that frame in one feed_.Rows call, adding
 * the first entry or each row's predecessor when the TIME mode needs them, and fills each row
 * through HeaderCells or PacketCells. GetCell reuses GetRows for a single row. RowKey and RowOfKey
 * translate between table rows and packet store numbers, moving frame_ to a newer list generation
 * when a lookup fails in the old one.
 */
#include "tui/packet_table_source.hpp"

#include <fmt/format.h>

#include "tui/packet_text.hpp"
#include "ui/color.hpp"

namespace vexlon::tui {
namespace {

using Kind = PacketColumn::Kind;

// Shares of the width left over: the user's name widest, times and latencies
// only as wide as they are.
int HeaderWeight(Kind kind) { return kind == Kind::Time || kind == Kind::Latency ? 0 : 1; }
// In packet rows USER takes twice the share of the other columns. TIME and LATENCY take none, so
// they stay as wide as their text.
int RowWeight(Kind kind) {
  switch (kind) {
    case Kind::Time:
    case Kind::Latency:
      return 0;
    case Kind::User:
      return 2;
    default:
      return 1;
  }
}

// Used for values taken from packets. Only Tagged sets markup, so packet text is never read as
// tags.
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
  // An empty word leaves the cell empty rather than holding a bare colour tag. An Access-Request's
  // RESULT cell is one case, since ResultString gives nothing for code 1.
  if (!word.empty()) cell.text = fmt::format("[{}]{}", color, word);
  cell.markup = true;
  cell.expansion = expansion;
  return cell;
}

}  // namespace

void PacketTableSource::HeaderCells(std::span<ui::TableCell> cells) const {
  for (size_t c = 0; c < columns_.size(); ++c) {
    ui::TableCell& cell = cells[c];
    cell = ui::TableCell{};
    // The TIME header comes from the current mode, so switching modes with SetTimeMode changes the
    // header on the next draw.
    cell.text = columns_[c].kind == Kind::Time ? std::string(TimeModeHeader(time_mode_)) : ColumnHeader(columns_[c]);
    cell.color = ui::colors::kYellow;
    cell.attrs = ui::AttrBold;
    cell.selectable = false;
    cell.expansion = HeaderWeight(columns_[c].kind);
    // Latencies line up on their unit, at the table's right edge.
    if (columns_[c].kind == Kind::Latency) cell.align = ui::Align::Right;
  }
}

std::string PacketTableSource::TimeText(const radius::Packet& p, const TimeContext& time) const {
  switch (time_mode_) {
    case TimeMode::Absolute:
      // The usual layout has a fast path of its own: every row of every draw.
      return layout_ == kClockLayout ? p.Time().Clock() : FormatTimeLayout(p.Time(), layout_);
    case TimeMode::Relative:
      // With no first packet the cell is empty. Otherwise it shows the nanoseconds since the first
      // listed packet, formatted by FormatSeconds.
      return time.first ? FormatSeconds(p.Time().UnixNanos() - time.first->Time().UnixNanos()) : "";
    case TimeMode::Delta:
      // Without a predecessor the delta is 0, not an empty cell. This differs from Relative mode,
      // which leaves the cell blank.
      return FormatSeconds(time.previous ? p.Time().UnixNanos() - time.previous->Time().UnixNanos() : 0);
  }
  return {};
}

void PacketTableSource::PacketCells(const radius::Packet& p, const transaction::PacketFacts* facts,
                                    const TimeContext& time, std::span<ui::TableCell> cells) const {
  const radius::PacketCode code = p.Code();
  for (size_t c = 0; c < columns_.size(); ++c) {
    const Kind kind = columns_[c].kind;
    const int weight = RowWeight(kind);
    switch (kind) {
      case Kind::Time:
        cells[c] = Plain(TimeText(p, time), weight);
        break;
      case Kind::Type:
        cells[c] = Tagged(CodeColorTag(code), ShortCode(code), weight);
        break;
      case Kind::User:
        // At most 25 bytes: a longer name is cut to 24 bytes or fewer at a character boundary,
        // then followed by "…".
        cells[c] = Plain(Truncate(p.GetString("User-Name"), 25), weight);
        break;
      case Kind::Nas:
        cells[c] = Plain(p.GetString("NAS-IP-Address"), weight);
        break;
      case Kind::Port: {
        std::string port = p.GetString("NAS-Port-Id");
        // NAS-Port-Id is preferred; NAS-Port is used only when NAS-Port-Id reads empty.
        if (port.empty()) port = p.GetString("NAS-Port");
        cells[c] = Plain(Truncate(port, 15), weight);
        break;
      }
      case Kind::Result:
        cells[c] = Tagged(ResultColor(code), ResultString(code), weight);
        break;
      case Kind::Latency: {
        // A packet the tracker says nothing of gets a default LatencyWord. Its empty text leaves
        // the cell blank through Tagged.
        const LatencyWord latency = facts != nullptr ? LatencyCell(*facts) : LatencyWord{};
        cells[c] = Tagged(latency.color, latency.text, weight);
        cells[c].align = ui::Align::Right;
        break;
      }
      case Kind::Attribute:
        cells[c] = Plain(Truncate(p.GetString(columns_[c].attribute), 32), weight);
        break;
    }
  }
}

bool PacketTableSource::GetCell(int row, int column, ui::TableCell& cell) const {
  if (column < 0 || column >= ColumnCount()) return false;
  // The whole row is built just to return one cell. The present flags of a row are all equal, so
  // checking the first flag is enough.
  std::vector<ui::TableCell> row_cells(columns_.size());
  std::vector<char> present(columns_.size());
  const int rows[1] = {row};
  GetRows(rows, row_cells, present);
  if (!present[0]) return false;
  cell = std::move(row_cells[static_cast<size_t>(column)]);
  return true;
}

void PacketTableSource::GetRows(std::span<const int> rows, std::span<ui::TableCell> cells,
                                std::span<char> present) const {
  const size_t width = columns_.size();
  // The rows asked for, then what their TIME cells are measured from: the
  // first listed packet, and each row's predecessor.
  const bool relative = time_mode_ == TimeMode::Relative;
  const bool delta = time_mode_ == TimeMode::Delta;
  std::vector<int> indexes(rows.size());
  // Row r reads list index r - 1, so the header row 0 asks for index -1. That entry is never read,
  // because row 0 is handled before listed[i].
  for (size_t i = 0; i < rows.size(); ++i) indexes[i] = rows[i] - 1;
  // indexes holds the rows first, then one extra block for the current mode: index 0 in Relative
  // mode, or each row's predecessor in Delta mode. For rows {5, 6} in Delta mode, indexes are {4,
  // 5, 3, 4}, so row 5's predecessor is listed[2 + 0], which is index 3.
  if (relative) indexes.push_back(0);
  if (delta) {
    for (size_t i = 0; i < rows.size(); ++i) indexes.push_back(rows[i] - 2);
  }
  const std::vector<feed::Listed> listed = feed_.Rows(frame_, indexes);
  for (size_t i = 0; i < rows.size(); ++i) {
    auto row_cells = cells.subspan(i * width, width);
    bool found = true;
    if (rows[i] == 0) {
      HeaderCells(row_cells);
    } else if (listed[i].packet) {
      TimeContext time;
      if (relative) time.first = listed[rows.size()].packet ? &*listed[rows.size()].packet : nullptr;
      if (delta) time.previous = listed[rows.size() + i].packet ? &*listed[rows.size() + i].packet : nullptr;
      // Facts are looked up by store number on every draw, so a request's LATENCY cell changes
      // once its answer or timeout is recorded.
      const std::optional<transaction::PacketFacts> facts = feed_.FactsOf(listed[i].number);
      PacketCells(*listed[i].packet, facts ? &*facts : nullptr, time, row_cells);
    } else {
      found = false;
    }
    // One flag per cell, all equal within a row: 1 for the header or a listed packet, 0 for an
    // entry no longer in the frame.
    for (size_t c = 0; c < width; ++c) present[i * width + c] = found ? 1 : 0;
  }
}

// Only the generation is compared. A list that has merely grown under the same generation leaves
// frame_ as it is.
bool PacketTableSource::FollowNewList() const {
  const feed::ListFrame now = feed_.Frame();
  if (now.generation == frame_.generation) return false;
  frame_ = now;
  return true;
}

bool PacketTableSource::RowKey(int row, uint64_t& key) const {
  // The header and any row before it have no key.
  if (row <= 0) return false;
  const int index[1] = {row - 1};
  std::vector<feed::Listed> listed = feed_.Rows(frame_, index);
  // After a miss the lookup is retried once, and only if the feed's list moved to a new
  // generation. A row missing from the new list also yields false.
  if (!listed[0].packet && FollowNewList()) listed = feed_.Rows(frame_, index);
  if (!listed[0].packet) return false;
  key = static_cast<uint64_t>(listed[0].number);
  return true;
}

int PacketTableSource::RowOfKey(uint64_t key) const {
  int index = feed_.IndexOf(frame_, static_cast<int64_t>(key));
  if (index < 0 && FollowNewList()) index = feed_.IndexOf(frame_, static_cast<int64_t>(key));
  // index + 1 accounts for the header row. -1 means the key is in neither the old frame nor the
  // newer one.
  return index < 0 ? -1 : index + 1;
}

}  // namespace vexlon::tui
