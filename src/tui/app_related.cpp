// The main page and the transaction tracker: the detail pane's transaction
// block kept current, and the key that moves to the packet that goes with the
// highlighted one.
#include <fmt/format.h>

#include "tui/app.hpp"
#include "tui/packet_text.hpp"
#include "ui/markup.hpp"

namespace vexlon::tui {
namespace {

// Why "r" has nowhere to go.
std::string NothingPaired(const transaction::PacketFacts& facts) {
  using transaction::Outcome;
  using transaction::Role;
  if (facts.IsRequestSide()) return facts.outcome == Outcome::Unanswered ? "No answer came" : "No answer yet";
  if (facts.role == Role::Unmatched) return "No request seen for this answer";
  return "No related packet";
}

}  // namespace

TransactionDetail App::CollectTransactionDetail(int64_t number) const {
  TransactionDetail detail;
  if (auto facts = feed_.FactsOf(number)) detail.facts = *facts;
  const int64_t paired = PairedNumber(detail.facts);
  if (paired >= 0) {
    // Listed or not (filtered out, cleared), the store may still have it.
    detail.paired = feed_.Find(paired);
    if (!detail.paired) detail.paired = feed_.Stored(paired);
  }
  if (revealer_ != nullptr) {
    if (radius::PacketRef packet = feed_.Stored(number)) {
      const bool answer = detail.facts.role == transaction::Role::Answer;
      detail.revealed = revealer_->Reveal(*packet, answer && detail.paired ? detail.paired.Get() : nullptr);
    }
  }
  return detail;
}

void App::RefreshDetailView() {
  if (!selected_number_ || !shown_facts_) return;
  if (feed_.FactsOf(*selected_number_).value_or(transaction::PacketFacts{}) == *shown_facts_) return;
  radius::PacketRef packet = feed_.Find(*selected_number_);
  if (!packet) return;  // leaving the list: the next draw clears the pane
  const TransactionDetail transaction = CollectTransactionDetail(*selected_number_);
  shown_facts_ = transaction.facts;
  detail_view_->SetText(DetailText(*packet, &transaction));
}

// "r": a request's answer (or, without one, the request it repeats), an
// answer's request, a copy's original.
void App::SelectPaired() {
  // Rows may have arrived since the last draw: the selection is brought in
  // line with them first, as a draw would.
  packet_table_->Prepare();
  if (!selected_number_) return;
  const std::optional<transaction::PacketFacts> facts = feed_.FactsOf(*selected_number_);
  const int64_t paired = facts ? PairedNumber(*facts) : -1;
  if (paired < 0) {
    Notify(NothingPaired(facts.value_or(transaction::PacketFacts{})));
    return;
  }
  if (!packet_table_->SelectKey(static_cast<uint64_t>(paired))) {
    Notify(fmt::format("#{} is not listed", paired + 1));
    return;
  }
  app_.Draw();
}

void App::Notify(const std::string& text) { ShowMessage(" [yellow]" + ui::Escape(text) + "[white]"); }

void App::ShowMessage(std::string markup) {
  message_ = std::move(markup);
  message_until_ = std::chrono::steady_clock::now() + message_time_;
  RepaintMessage(CollectSourceState());
  app_.Draw();
}

// A message goes only on a key once its time is up, so one that came while the
// user looked away (a long export's outcome) waits to be seen.
void App::ExpireMessage() {
  if (message_.empty() || std::chrono::steady_clock::now() < message_until_) return;
  message_.clear();
  RepaintMessage(CollectSourceState());
}

void App::RepaintMessage(const SourceState& source) { message_bar_->SetText(MessageText(source, message_)); }

}  // namespace vexlon::tui
