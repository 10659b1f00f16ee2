#include "tui/app.hpp"
#include "tui/checks_text.hpp"
#include "tui/export_view.hpp"
#include "tui/presets_view.hpp"
#include "tui/session_view.hpp"
#include "tui/stats_view.hpp"

namespace vexlon::tui {

// The pages behind F3, F4, F5 and "?", and the callbacks the shell hands
// them; each runs on the interface thread.
void App::BuildPages() {
  auto sessions = SessionView::NewSessionView([this](const std::string& expr) {
    ApplyFilter(expr);
    ShowPage("main");
  });
  sessions_page_ = sessions->Primitive();
  sessions_view_ = sessions;
  update_sessions_ = [this, sessions](std::shared_ptr<const session::SessionList> list) {
    sessions->Update(std::move(list), pages_->FrontPage() == "sessions");
  };

  auto stats = StatsView::NewStatsView();
  stats_page_ = stats->Primitive();
  update_stats_ = [stats](const stats::Snapshot& snapshot, const auth::ChecksSnapshot& checks) {
    stats->Update(snapshot, ChecksPanelText(checks));
  };

  auto exporter = ExportView::NewExportView([this] { return ListForExport(); }, [this] { ShowPage("main"); },
                                            [this](const std::string& message) { ShowMessage(" " + message); });
  export_page_ = exporter->Primitive();
  export_view_ = exporter;

  auto presets = PresetsView::NewPresetsView(
      presets_,
      [this](const std::string& text) {
        ShowPage("main");
        ApplyFilter(text);
        app_.Draw();
      },
      [this] { ShowPage("main"); }, presets_error_);
  presets_page_ = presets->Primitive();

  // The views live as long as the interface; their widgets are in the page tree.
  keep_alive_ = {sessions, stats, exporter, presets};
}

// The listed packets, each written with what the headless outputs write of it:
// its number, its transaction's facts and verdicts, and (with
// --reveal-passwords) its hidden values in clear.
ExportList App::ListForExport() const {
  std::vector<feed::Listed> entries = feed_.ListedEntries();
  std::vector<radius::PacketRef> packets;
  std::vector<int64_t> numbers;
  packets.reserve(entries.size());
  numbers.reserve(entries.size());
  for (feed::Listed& e : entries) {
    packets.push_back(std::move(e.packet));
    numbers.push_back(e.number);
  }
  auto context = [this, numbers = std::move(numbers)](size_t index, const radius::Packet& packet,
                                                      ExportScratch& scratch) {
    const int64_t number = numbers[index];
    scratch.facts = feed_.FactsOf(number);
    output::PacketContext about{number, scratch.facts ? &*scratch.facts : nullptr, {}};
    if (revealer_ != nullptr) {
      radius::PacketRef request;
      if (scratch.facts && scratch.facts->role == transaction::Role::Answer)
        request = feed_.Stored(scratch.facts->related);
      scratch.revealed = revealer_->Reveal(packet, request.Get());
      about.revealed = scratch.revealed;
    }
    return about;
  };
  return ExportList(std::move(packets), std::move(context));
}

}  // namespace vexlon::tui
