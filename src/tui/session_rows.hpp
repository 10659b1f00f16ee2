#pragma once
// The rows of the sessions table, read straight from the correlator's latest
// session list: row 0 is the header, row 1 the newest session, the last row the
// oldest. Nothing is copied or formatted ahead of a draw, so handing over a new
// list (up to 100,000 sessions, twice a second) costs a pointer swap, and a
// draw formats only the rows in view. Rows are keyed by session, so the
// table's highlight stays on its session while newer ones arrive above it.
#include <memory>

#include "session/correlator.hpp"
#include "ui/table_data.hpp"
#include "util/time.hpp"

namespace vexlon::tui {

class SessionRows final : public ui::TableDataSource {
 public:
  static constexpr int kColumns = 8;

  // The list to show (oldest first; null for none) and the time its open
  // sessions' durations are counted up to.
  void SetSessions(std::shared_ptr<const session::SessionList> sessions, const util::Timestamp& now);
  const std::shared_ptr<const session::SessionList>& Sessions() const { return sessions_; }
  int SessionCount() const { return sessions_ ? static_cast<int>(sessions_->size()) : 0; }
  // Index in the list of the session on row (the list length minus row), or -1
  // for the header and rows beyond the list.
  int IndexOfRow(int row) const;

  // What stays the same for a session from one list to the next: the list's
  // sessions are copies made as they change, but a session keeps its first
  // packet for life.
  static uint64_t KeyOf(const session::Session& s);

  int RowCount() const override { return SessionCount() + 1; }
  bool Keyed() const override { return true; }
  bool RowKey(int row, uint64_t& key) const override;
  int RowOfKey(uint64_t key) const override;
  int ColumnCount() const override { return kColumns; }
  bool GetCell(int row, int column, ui::TableCell& cell) const override;

 private:
  std::shared_ptr<const session::SessionList> sessions_;
  util::Timestamp now_;
};

}  // namespace vexlon::tui
