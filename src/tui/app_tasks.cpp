#include "tui/app.hpp"

#include <chrono>

#include "util/sleep.hpp"

namespace vexlon::tui {
namespace {

constexpr auto kRefreshPeriod = std::chrono::milliseconds(500);

}  // namespace

void App::ConsumeWaiting() { feed_.ConsumeWaiting(packet_queue_); }

std::string App::StatusText(const feed::FeedStatus& feed, const SourceState& source) const {
  return tui::StatusText(
      StatusLine{source_name_, feed, source, unknown_names_, filter_error_, packet_table_ && packet_table_->Tailing()});
}

App::Refresh App::CollectRefresh() const {
  const session::Correlator& sessions = feed_.Correlator();
  return Refresh{feed_.Status(), CollectSourceState(),
                 feed_.Aggregator().Snapshot(static_cast<int64_t>(sessions.ActiveCount())),
                 sessions_in_front_.load() ? sessions.Sessions() : nullptr,
                 checks_ != nullptr ? checks_->Snapshot() : auth::ChecksSnapshot{}};
}

void App::ApplyRefresh(const Refresh& refresh) {
  status_bar_->SetText(StatusText(refresh.feed, refresh.source));
  RepaintMessage(refresh.source);
  update_stats_(refresh.snapshot, refresh.checks);
  if (refresh.sessions) update_sessions_(refresh.sessions);
  RefreshDetailView();
}

void App::RefreshNow() { ApplyRefresh(CollectRefresh()); }

// Twice a second: the status line and both pages from fresh snapshots, then a
// redraw, all in one hand-over to the interface thread.
void App::RefreshLoop(std::stop_token stop) {
  auto next = std::chrono::steady_clock::now() + kRefreshPeriod;
  for (;;) {
    if (!util::SleepUntil(stop, next)) return;
    next += kRefreshPeriod;
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now + kRefreshPeriod;  // a stalled interface: no burst of catch-up ticks

    auto ticket = app_.QueueUpdateDraw([this, refresh = CollectRefresh()] { ApplyRefresh(refresh); }, stop);
    ticket.Wait(stop);
  }
}

}  // namespace vexlon::tui
