/*
 * Serves the sessions table its cells straight from a shared session list, which SetSessions swaps
 * in along with the time that durations count up to. Rows run newest first: IndexOfRow maps a row
 * to a list index, and GetCell formats one cell of that session when asked. RowKey and RowOfKey
 * translate between rows and the per-session keys of KeyOf, so the table can keep its highlight on
 * a session from one list to the next.
 */
#include "tui/session_rows.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tui/packet_text.hpp"
#include "tui/session_format.hpp"
#include "ui/color.hpp"
#include "util/ip.hpp"

namespace vexlon::tui {
namespace {

constexpr std::array<std::string_view, SessionRows::kColumns> kHeaders = {
    "STATE", "USER", "SESSION-ID", "NAS", "FRAMED-IP", "DURATION", "IN/OUT", "PKTS"};
// Expansion weights for data cells, one per column; the user column gets the largest. Header cells
// all take 1 instead.
constexpr std::array<int, SessionRows::kColumns> kExpansions = {0, 2, 1, 1, 1, 0, 1, 0};

constexpr size_t kUserWidth = 25;
constexpr size_t kSessionIdWidth = 16;

std::string AddressText(const std::optional<util::IPAddr>& ip) { return ip ? ip->ToString() : std::string(); }

}  // namespace

void SessionRows::SetSessions(std::shared_ptr<const session::SessionList> sessions, const util::Timestamp& now) {
  sessions_ = std::move(sessions);
  now_ = now;
}

int SessionRows::IndexOfRow(int row) const {
  const int n = SessionCount();
  const int index = n - row;
  // With 5 sessions, row 1 gives index 4 (the newest) and row 5 gives index 0, while rows 0 and 6
  // give -1; a null list makes n zero, so every row gives -1.
  return row >= 1 && index >= 0 && index < n ? index : -1;
}

uint64_t SessionRows::KeyOf(const session::Session& s) {
  // The first packet's address is the key; a session with no packets falls back to a hash of its
  // id and user, joined by a NUL so that id "ab" with user "c" differs from id "a" with user "bc".
  if (!s.Packets.empty()) return reinterpret_cast<uintptr_t>(s.Packets.front().Get());
  return std::hash<std::string>{}(s.AcctSessionID + '\0' + s.UserName);
}

bool SessionRows::RowKey(int row, uint64_t& key) const {
  const int index = IndexOfRow(row);
  if (index < 0) return false;
  const auto& s = (*sessions_)[static_cast<size_t>(index)];
  if (!s) return false;
  key = KeyOf(*s);
  return true;
}

// From the newest down: the selection is nearly always among the newest.
int SessionRows::RowOfKey(uint64_t key) const {
  for (int index = SessionCount() - 1; index >= 0; --index) {
    const auto& s = (*sessions_)[static_cast<size_t>(index)];
    // Inverse of IndexOfRow; a null list or a key found nowhere gives -1.
    if (s && KeyOf(*s) == key) return SessionCount() - index;
  }
  return -1;
}

bool SessionRows::GetCell(int row, int column, ui::TableCell& cell) const {
  if (column < 0 || column >= kColumns) return false;
  const auto col = static_cast<size_t>(column);
  // Reset so that no field of the caller's previous cell carries over.
  cell = ui::TableCell{};
  // The header row is given even when there are no sessions, and it cannot be selected.
  if (row == 0) {
    cell.text = kHeaders[col];
    cell.color = ui::colors::kYellow;
    cell.attrs = ui::AttrBold;
    cell.selectable = false;
    cell.expansion = 1;
    return true;
  }
  const int index = IndexOfRow(row);
  if (index < 0) return false;
  const session::SessionPtr& ptr = (*sessions_)[static_cast<size_t>(index)];
  if (!ptr) return false;
  const session::Session& s = *ptr;
  cell.expansion = kExpansions[col];
  // Every value from a packet stays plain text: only the state label, which
  // is ours, is markup.
  switch (column) {
    case 0: {
      const StateLook look = StateDisplay(s.State);
      cell.text.reserve(look.color.size() + look.label.size() + 2);
      cell.text.append("[").append(look.color).append("]").append(look.label);
      cell.markup = true;
      break;
    }
    case 1:
      cell.text = Truncate(s.UserName, kUserWidth);
      break;
    case 2:
      cell.text = Truncate(s.AcctSessionID, kSessionIdWidth);
      break;
    case 3:
      cell.text = AddressText(s.NASIPAddress);
      break;
    case 4:
      cell.text = AddressText(s.FramedIP);
      break;
    case 5:
      cell.text = FormatSessionDuration(s.Duration(now_));
      break;
    case 6:
      cell.text = FormatBytes(s.TotalInputBytes()) + "/" + FormatBytes(s.TotalOutputBytes());
      break;
    case 7:
      cell.text = std::to_string(s.Packets.size());
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace vexlon::tui
