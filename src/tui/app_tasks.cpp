#include "tui/app.hpp"

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>

#include "ui/markup.hpp"

namespace vexlon::tui {
namespace {

constexpr size_t kBurst = 256;
constexpr auto kRefreshPeriod = std::chrono::milliseconds(500);

}  // namespace

// Every packet is stored, correlated and counted; unless the display is paused,
// a packet that matches the active filter is listed. The table reads the list
// when it next draws (at the next refresh or key press), so nothing is handed to
// the interface thread per packet. A burst from the queue is listed under one
// hold of the App lock.
void App::ConsumeBatch(std::vector<radius::PacketRef>& batch) {
  for (const radius::PacketRef& packet : batch) {
    ring_.Add(packet);
    correlator_.Add(packet);
    aggregator_.Add(*packet);
  }
  std::lock_guard lock(state_.mu);
  for (const radius::PacketRef& packet : batch) {
    ++state_.total_packets;
    if (state_.paused || !filter::Match(state_.filter.get(), *packet)) continue;
    ++state_.matched_packets;
    state_.AppendLocked(packet);
  }
}

void App::ConsumePackets(std::stop_token stop) {
  std::vector<radius::PacketRef> batch;
  batch.reserve(kBurst);
  while (packet_queue_.PopBatch(batch, kBurst, stop)) {
    ConsumeBatch(batch);
    batch.clear();
  }
}

void App::ConsumeWaiting() {
  std::vector<radius::PacketRef> batch;
  for (;;) {
    packet_queue_.TryPopBatch(batch, kBurst);
    if (batch.empty()) return;
    ConsumeBatch(batch);
    batch.clear();
  }
}

std::string App::StatusText() const {
  uint64_t total = 0;
  uint64_t matched = 0;
  bool paused = false;
  std::string failure;
  bool ended = false;
  std::string unknown;
  {
    std::lock_guard lock(state_.mu);
    total = state_.total_packets;
    matched = state_.matched_packets;
    paused = state_.paused;
    failure = state_.capture_error;
    ended = state_.source_ended;
    unknown = state_.unknown_names;
  }
  std::string text =
      fmt::format(" [white]Source: [aqua]{}[white]  │  Captured: [yellow]{}[white]  │  Matched: [green]{}[white]{}",
                  ui::Escape(source_name_), total, matched, paused ? " [red]⏸ PAUSED[white]" : "");
  // A name the dictionary does not know matches nothing: say so, or a typo
  // looks like an empty network.
  if (!unknown.empty()) text += "  │  [yellow]Unknown names: " + ui::Escape(unknown) + "[white]";
  // A failed source ends the run while the interface stays up: say why the
  // list stopped growing, where the user is looking.
  if (!failure.empty()) {
    text += "  │  [red]Capture failed: " + ui::Escape(failure) + "[white]";
  } else if (ended) {
    text += "  │  [aqua]End of file[white]";
  }
  return text;
}

App::Refresh App::CollectRefresh() const {
  return Refresh{StatusText(), aggregator_.Snapshot(static_cast<int64_t>(correlator_.ActiveCount())),
                 correlator_.Sessions()};
}

void App::ApplyRefresh(const Refresh& refresh) {
  status_bar_->SetText(refresh.status);
  update_stats_(refresh.snapshot);
  update_sessions_(refresh.sessions);
}

void App::RefreshNow() { ApplyRefresh(CollectRefresh()); }

// Twice a second: the status line and both pages from fresh snapshots, then a
// redraw, all in one hand-over to the interface thread.
void App::RefreshLoop(std::stop_token stop) {
  std::mutex sleep_mu;
  std::condition_variable_any sleeper;
  auto next = std::chrono::steady_clock::now() + kRefreshPeriod;
  for (;;) {
    {
      std::unique_lock lock(sleep_mu);
      if (sleeper.wait_until(lock, stop, next, [] { return false; }) || stop.stop_requested()) return;
    }
    next += kRefreshPeriod;
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now + kRefreshPeriod;  // a stalled interface: no burst of catch-up ticks

    auto ticket = app_.QueueUpdateDraw([this, refresh = CollectRefresh()] { ApplyRefresh(refresh); }, stop);
    ticket.Wait(stop);
  }
}

}  // namespace vexlon::tui
