#include "tui/app.hpp"

#include <fmt/format.h>

#include "filter/unknown_names.hpp"
#include "session/filter_expr.hpp"
#include "tui/packet_text.hpp"
#include "ui/markup.hpp"

namespace vexlon::tui {

// Every change of the input's text, typed or set: a text that compiles (or an
// empty one) becomes the active filter, and the feed relists the store with it
// in the background; one that does not only turns red, keeping the last good
// filter in force. Compiling is all that happens here: the walk of the store
// runs on the feed's worker, so typing never holds up the packets.
void App::OnFilterChanged(const std::string& text) {
  if (text.empty()) {
    SetActiveFilter(nullptr, "");
    filter_input_->SetFieldTextColor(ui::colors::kWhite);
    feed_.SetFilter(nullptr);
    return;
  }
  auto compiled = filter::Compile(text, &dict_);
  if (!compiled) {
    filter_input_->SetFieldTextColor(ui::colors::kRed);
    filter_error_ = compiled.error().Message();
    RepaintFilterState();
    return;
  }
  SetActiveFilter(*compiled, text);
  filter_input_->SetFieldTextColor(ui::colors::kGreen);
  feed_.SetFilter(*compiled);
}

// The filter's text, and the hint at names the dictionary does not know.
void App::SetActiveFilter(filter::FilterPtr filter, const std::string& text) {
  unknown_names_ = filter ? filter::UnknownNamesText(filter::UnknownNames(filter.get(), dict_)) : "";
  filter_text_ = text;
  filter_error_.clear();
  RepaintFilterState();
}

// The status line at once, not at the next refresh: what is wrong with the
// text shows while it is typed.
void App::RepaintFilterState() {
  if (status_bar_) status_bar_->SetText(StatusText(feed_.Status(), CollectSourceState()));
}

void App::OnFilterDone(ui::Key key) {
  if (key.code == ui::KeyCode::Enter || key.code == ui::KeyCode::Escape) app_.SetFocus(packet_table_);
}

// Puts text into the filter input, which handles it as typed text.
void App::ApplyFilter(const std::string& text) { filter_input_->SetText(text); }

// The one path every change of the highlighted packet takes, whatever moved
// it: the detail pane and the packet "s" follows always show the highlight.
void App::OnPacketSelected(int row, int /*column*/) {
  const std::optional<uint64_t> key = packet_table_->SelectedKey();
  radius::PacketRef packet;
  if (row > 0 && key) packet = feed_.Find(static_cast<int64_t>(*key));
  if (!packet) {
    selected_number_.reset();
    ClearDetailView();
    return;
  }
  selected_number_ = static_cast<int64_t>(*key);
  UpdateDetailView(*packet);
}

void App::UpdateDetailView(const radius::Packet& packet) {
  const TransactionDetail transaction = CollectTransactionDetail(*selected_number_);
  shown_facts_ = transaction.facts;
  detail_view_->SetText(DetailText(packet, &transaction));
  detail_view_->SetTitle(DetailTitle(packet));
  detail_view_->ScrollToBeginning();
}

void App::ClearDetailView() {
  shown_facts_.reset();
  detail_view_->SetText("");
  detail_view_->SetTitle(" Packet Detail ");
}

// Empties the list; the highlighted packet leaves with it, which clears the
// selection and the detail pane at the next draw.
void App::ClearDisplay() {
  feed_.Clear();
  packet_table_->ClearSelection();
  // The pane, title and all, at once: the cleared table reports no change of
  // selection it did not see.
  selected_number_.reset();
  ClearDetailView();
  app_.Draw();
}

void App::TogglePause() { feed_.TogglePause(); }

void App::FollowSession() {
  // Rows may have arrived since the last draw: the selection is brought in
  // line with them first, as a draw would.
  packet_table_->Prepare();
  if (!selected_number_) return;
  radius::PacketRef packet = feed_.Find(*selected_number_);
  if (!packet) return;
  session::SessionPtr found = feed_.Correlator().FindByPacket(*packet);
  if (!found) return;
  std::string expr = session::FilterExprForSession(*found);
  if (expr.empty()) return;
  ApplyFilter(expr);
  app_.Draw();
}

// Tab in the filter input: the last word of the text against the attribute
// names. One candidate completes it; several are listed on the message line.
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
  ShowMessage(std::move(line));
}

}  // namespace vexlon::tui
