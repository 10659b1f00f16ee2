#pragma once
// The sessions page: every session the correlator holds, newest first, above
// the packet timeline of the selected one.
//
// The table reads the latest session list directly (SessionRows), so the twice-
// a-second Update only swaps the list. The highlight is held by session: it
// stays on its session while newer ones arrive above it, and when its session
// is dropped the selection and the timeline are cleared together. The timeline
// and Enter always concern the highlighted session; the first sessions to
// arrive put the highlighted one (the newest) in the timeline. Each Update
// renders the highlighted session's timeline again, where the user scrolled
// it to, so a live session's packets and duration keep up.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "session/correlator.hpp"
#include "tui/session_rows.hpp"
#include "ui/flex.hpp"
#include "ui/table.hpp"
#include "ui/text_view.hpp"
#include "util/time.hpp"

namespace vexlon::tui {

class SessionView {
 public:
  // on_filter gets a filter expression that selects one session's packets; the
  // application applies it as the live filter and shows the packet list. The
  // table's callbacks hold the view weakly: keep the view as long as its page is
  // shown.
  static std::shared_ptr<SessionView> NewSessionView(std::function<void(const std::string&)> on_filter);

  SessionView(const SessionView&) = delete;
  SessionView& operator=(const SessionView&) = delete;
  ~SessionView() = default;

  // The page, and the table inside it that takes the keyboard.
  std::shared_ptr<ui::Widget> Primitive() const { return layout_; }
  std::shared_ptr<ui::Table> Table() const { return table_; }
  // The timeline pane.
  std::shared_ptr<ui::TextView> Detail() const { return detail_; }

  // Tab: the keyboard moves between the table and the timeline (which then
  // scrolls, its border aqua). Returns the widget to focus.
  std::shared_ptr<ui::Widget> ToggleFocus();
  // The table takes the keyboard (the page is shown anew).
  std::shared_ptr<ui::Widget> FocusTable();

  // Shows sessions (a correlator snapshot, oldest first); durations of open
  // sessions run up to now.
  void Update(std::shared_ptr<const session::SessionList> sessions);
  void Update(std::shared_ptr<const session::SessionList> sessions, const util::Timestamp& now);

  // Index in the last list of the session whose timeline the pane shows, or -1.
  int SelectedIdx() const;

 private:
  explicit SessionView(std::function<void(const std::string&)> on_filter);
  void OnSelected(int row, int column);
  void OnChosen(int row);
  void UpdateDetail(const session::Session& s);

  std::shared_ptr<ui::Flex> layout_;
  std::shared_ptr<ui::Table> table_;
  std::shared_ptr<ui::TextView> detail_;
  std::shared_ptr<SessionRows> sessions_;
  std::function<void(const std::string&)> on_filter_;
  util::Timestamp now_;
  std::optional<uint64_t> shown_key_;  // the session whose timeline the pane shows (SessionRows::KeyOf)
  bool timeline_focused_ = false;
};

}  // namespace vexlon::tui
