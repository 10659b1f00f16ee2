#include "tui/app.hpp"

#include <fmt/format.h>

#include <thread>

#include "filter/unknown_names.hpp"
#include "session/filter_expr.hpp"
#include "tui/packet_text.hpp"
#include "ui/markup.hpp"

namespace vexlon::tui {
namespace {

// Empties the display list. Letting go of a million references touches a
// million packets that have long left the cache, so a long list is dropped on a
// thread of its own, off the interface thread.
void DropList(std::deque<radius::PacketRef>& list) {
  if (list.size() < 4096) {
    list.clear();
    return;
  }
  std::thread([old = std::move(list)]() mutable { old.clear(); }).detach();
  list = {};
}

}  // namespace

// Every change of the input's text, typed or set: a text that compiles (or an
// empty one) becomes the active filter and re-lists the store; one that does
// not only turns red, keeping the last good filter in force.
void App::OnFilterChanged(const std::string& text) {
  std::lock_guard lock(state_.mu);
  if (text.empty()) {
    SetActiveFilterLocked(nullptr, "");
    filter_input_->SetFieldTextColor(ui::colors::kWhite);
    RefilterLocked();
    return;
  }
  auto compiled = filter::Compile(text, &dict_);
  if (!compiled) {
    filter_input_->SetFieldTextColor(ui::colors::kRed);
    return;
  }
  SetActiveFilterLocked(*compiled, text);
  filter_input_->SetFieldTextColor(ui::colors::kGreen);
  RefilterLocked();
}

// The filter and its text, and the hint at names the dictionary does not know.
void App::SetActiveFilterLocked(filter::FilterPtr filter, const std::string& text) {
  state_.unknown_names = filter ? filter::UnknownNamesText(filter::UnknownNames(filter.get(), dict_)) : "";
  state_.filter = std::move(filter);
  state_.filter_expr = text;
}

// The display list rebuilt from the store under the new filter. The table reads
// the list when it draws, so nothing else needs bringing in line; the detail
// pane, the selected index and the table's selected row stay as they were.
void App::RefilterLocked() {
  DropList(state_.display_packets);
  state_.display_bytes = 0;
  state_.matched_packets = 0;
  const filter::Filter* f = state_.filter.get();
  ring_.ForEach([&](size_t, const radius::PacketRef& packet) {
    if (filter::Match(f, *packet)) {
      state_.AppendLocked(packet);
      ++state_.matched_packets;
    }
    return true;
  });
}

void App::OnFilterDone(ui::Key key) {
  if (key.code == ui::KeyCode::Enter || key.code == ui::KeyCode::Escape) app_.SetFocus(packet_table_);
}

// Puts text into the filter input, which handles it as typed text.
void App::ApplyFilter(const std::string& text) { filter_input_->SetText(text); }

void App::OnPacketSelected(int row, int /*column*/) {
  std::lock_guard lock(state_.mu);
  const int64_t i = row - 1;
  if (i < 0 || i >= static_cast<int64_t>(state_.display_packets.size())) return;
  state_.selected_idx = i;
  UpdateDetailView(*state_.display_packets[static_cast<size_t>(i)]);
}

void App::UpdateDetailView(const radius::Packet& packet) {
  detail_view_->SetText(DetailText(packet));
  detail_view_->SetTitle(DetailTitle(packet));
  detail_view_->ScrollToBeginning();
}

void App::ClearDisplay() {
  {
    std::lock_guard lock(state_.mu);
    DropList(state_.display_packets);
    state_.display_bytes = 0;
  state_.display_bytes = 0;
  }
  detail_view_->SetText("");
  app_.Draw();
}

void App::TogglePause() {
  std::lock_guard lock(state_.mu);
  state_.paused = !state_.paused;
}

void App::FollowSession() {
  radius::PacketRef packet;
  {
    std::lock_guard lock(state_.mu);
    const int64_t i = state_.selected_idx;
    if (i < 0 || i >= static_cast<int64_t>(state_.display_packets.size())) return;
    packet = state_.display_packets[static_cast<size_t>(i)];
  }
  session::SessionPtr found = correlator_.FindByPacket(*packet);
  if (!found) return;
  std::string expr = session::FilterExprForSession(*found);
  if (expr.empty()) return;
  ApplyFilter(expr);
  app_.Draw();
}

// Tab in the filter input: the last word of the text against the attribute
// names. One candidate completes it; several are listed in the status line
// until the next refresh.
void App::CompleteFilter() {
  const std::string text = filter_input_->Text();
  const std::vector<std::string> candidates = completer_.Complete(text, text.size());
  if (candidates.empty()) return;
  if (candidates.size() == 1) {
    AttrCompleter::Completion done = AttrCompleter::ApplyCompletion(text, text.size(), candidates[0]);
    ApplyFilter(done.text);
    filter_input_->SetCursor(done.cursor);
    return;
  }
  constexpr size_t kShown = 8;
  std::string line = " [gray]";
  for (size_t i = 0; i < candidates.size() && i < kShown; ++i) {
    if (i > 0) line += " | ";
    line += ui::Escape(candidates[i]);
  }
  if (candidates.size() > kShown) line += fmt::format(" (+{} more)", candidates.size() - kShown);
  line += "[white]";
  status_bar_->SetText(line);
}

}  // namespace vexlon::tui
