#include "tui/session_view.hpp"

#include "session/filter_expr.hpp"
#include "tui/session_timeline.hpp"

namespace vexlon::tui {

SessionView::SessionView(std::function<void(const std::string&)> on_filter)
    : layout_(std::make_shared<ui::Flex>(ui::Flex::Direction::Vertical)),
      table_(std::make_shared<ui::Table>()),
      detail_(std::make_shared<ui::TextView>()),
      sessions_(std::make_shared<SessionRows>()),
      on_filter_(std::move(on_filter)) {}

std::shared_ptr<SessionView> SessionView::NewSessionView(std::function<void(const std::string&)> on_filter) {
  std::shared_ptr<SessionView> view(new SessionView(std::move(on_filter)));
  // The widgets' callbacks hold the page weakly: the widgets may outlive it
  // inside the application's page container.
  std::weak_ptr<SessionView> weak = view;

  auto& table = *view->table_;
  table.SetBorder(true);
  table.SetTitle(" Sessions (F3) ");
  table.SetBorderColor(ui::colors::kAqua);
  table.SetFixedRows(1);
  table.SetSelectable(true);
  table.SetSelectedColors(ui::colors::kBlack, ui::colors::kAqua);
  table.SetDataSource(view->sessions_);
  table.SetSelectionChangedFunc([weak](int row, int column) {
    if (auto self = weak.lock()) self->OnSelected(row, column);
  });
  table.SetSelectedFunc([weak](int row, int /*column*/) {
    if (auto self = weak.lock()) self->OnChosen(row);
  });

  auto& detail = *view->detail_;
  detail.SetBorder(true);
  detail.SetTitle(" Session Timeline ");
  detail.SetBorderColor(ui::colors::kGray);
  detail.SetMarkup(true);
  detail.SetScrollable(true);

  view->layout_->AddItem(view->table_, 0, 3, true);
  view->layout_->AddItem(view->detail_, 0, 2, false);
  return view;
}

void SessionView::Update(std::shared_ptr<const session::SessionList> sessions) {
  Update(std::move(sessions), util::Timestamp::Now());
}

void SessionView::Update(std::shared_ptr<const session::SessionList> sessions, const util::Timestamp& now) {
  now_ = now;
  sessions_->SetSessions(std::move(sessions), now);
  // The highlight's session may have gone, or the first sessions arrived
  // where it rests: the table reports either now, not at its next draw.
  table_->SelectedRow();
  // The same session in the new snapshot: its packets and duration as they
  // are now.
  if (const int index = SelectedIdx(); index >= 0) {
    if (const auto& s = (*sessions_->Sessions())[static_cast<size_t>(index)]) UpdateDetail(*s);
  }
}

std::shared_ptr<ui::Widget> SessionView::ToggleFocus() {
  timeline_focused_ = !timeline_focused_;
  table_->SetBorderColor(timeline_focused_ ? ui::colors::kGray : ui::colors::kAqua);
  detail_->SetBorderColor(timeline_focused_ ? ui::colors::kAqua : ui::colors::kGray);
  if (timeline_focused_) return detail_;
  return table_;
}

std::shared_ptr<ui::Widget> SessionView::FocusTable() {
  if (timeline_focused_) ToggleFocus();
  return table_;
}

int SessionView::SelectedIdx() const {
  const int row = table_->SelectedRow();
  return row < 0 ? -1 : sessions_->IndexOfRow(row);
}

void SessionView::OnSelected(int row, int /*column*/) {
  const int index = row < 0 ? -1 : sessions_->IndexOfRow(row);
  if (index < 0) {
    detail_->SetText("");
    detail_->SetTitle(" Session Timeline ");
    shown_key_.reset();
    return;
  }
  const auto& s = (*sessions_->Sessions())[static_cast<size_t>(index)];
  if (s) UpdateDetail(*s);
}

// Enter on a session row hands FilterExprForSession of that session to the
// application, which applies it as the live filter and shows the packet list.
void SessionView::OnChosen(int row) {
  const int index = sessions_->IndexOfRow(row);
  if (index < 0 || !on_filter_) return;
  const auto& s = (*sessions_->Sessions())[static_cast<size_t>(index)];
  if (!s) return;
  std::string expr = session::FilterExprForSession(*s);
  // A session with neither id nor user has no expression: an empty filter
  // would show every packet instead of narrowing the list.
  if (!expr.empty()) on_filter_(expr);
}

void SessionView::UpdateDetail(const session::Session& s) {
  // Another session starts at its top; the same one stays where it was scrolled.
  const uint64_t key = SessionRows::KeyOf(s);
  if (key != shown_key_) detail_->ScrollToBeginning();
  shown_key_ = key;
  detail_->SetText(SessionTimelineText(s, now_));
  detail_->SetTitle(SessionTimelineTitle(s));
}

}  // namespace vexlon::tui
