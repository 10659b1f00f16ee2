#pragma once
// The interactive interface: the full-screen application over the live feed,
// its six pages and the key bindings. It renders what the feed and its
// correlator and statistics hold, and sends the feed commands (a new filter, a
// clear, a pause); beside the interface thread run the feed's consumer and the
// refresh that repaints the status line and the pages twice a second.
//
//   auto app = tui::New(run_stop, ring, queue, dict, source.Name(), filter_text, {});
//   if (!app) return Wrap("starting TUI", app.error());
//   return (*app)->Run();   // blocks until F10 or Ctrl-C
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "auth/ledger.hpp"
#include "auth/revealer.hpp"
#include "buffer/ring_buffer.hpp"
#include "capture/source.hpp"
#include "config/preset.hpp"
#include "feed/feed.hpp"
#include "metrics/recorder.hpp"
#include "radius/dictionary.hpp"
#include "session/correlator.hpp"
#include "stats/aggregator.hpp"
#include "tui/attr_completer.hpp"
#include "tui/export_view.hpp"
#include "tui/packet_columns.hpp"
#include "tui/packet_table_source.hpp"
#include "tui/session_view.hpp"
#include "tui/status_line.hpp"
#include "tui/time_layout.hpp"
#include "tui/transaction_text.hpp"
#include "ui/application.hpp"
#include "ui/flex.hpp"
#include "ui/input_field.hpp"
#include "ui/pages.hpp"
#include "ui/table.hpp"
#include "ui/text_view.hpp"
#include "util/error.hpp"
#include "util/mutex.hpp"

namespace vexlon::tui {

inline constexpr size_t kMaxSessions = 100000;

// How the user asked the interface to look (display.* in the configuration
// file, NO_COLOR in the environment).
struct DisplayOptions {
  std::vector<PacketColumn> columns = DefaultPacketColumns();
  std::string timestamp_layout = std::string(kClockLayout);
  bool colour = true;
  bool mouse = true;
};

struct AppOptions {
  // The configuration file named on the command line; presets are read beside it
  // (or from the default configuration directory when empty).
  std::string config_path;
  // Where to draw; the terminal when null. Tests pass a memory screen.
  std::unique_ptr<ui::Screen> screen;
  // Presets to offer instead of loading them (tests).
  std::optional<std::vector<config::PresetEntry>> presets;
  // How requests are paired with answers.
  transaction::TrackerOptions tracking;
  // The source stamps packets as they arrive (feed::FeedOptions::live_clock).
  bool live_clock = false;
  // Fires when the capture source has handed on all it had: every request
  // still open then is unanswered.
  std::stop_token source_done;
  // The metrics endpoint's counters, fed by the consumer; none without --metrics.
  metrics::Recorder* metrics = nullptr;
  // How long a message (an export's outcome, completion candidates, why "r"
  // cannot move) stays at least; after that the next key clears it.
  std::chrono::milliseconds message_time = std::chrono::seconds(5);
  DisplayOptions display;
  // Where the verifier set in tracking counts verdicts per client and server
  // (the status line, the statistics page), and what decrypts hidden
  // attributes for the detail pane (only with --reveal-passwords; used on the
  // interface thread). Both may be null; both outlive the App.
  const auth::Ledger* checks = nullptr;
  auth::Revealer* revealer = nullptr;
};

class App {
 public:
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the interface on the calling thread until F10, Ctrl-C or a terminal
  // error (returned), with the consumer and refresh tasks beside it.
  util::Status Run();

  // Ends the interface as F10 does. Any thread.
  void Quit();

  // Shows a failed capture on the message line, in full and in red, for good:
  // the run ends with it, and the screen stays as it is until the user quits.
  // Any thread.
  void ReportCaptureError(const std::string& message);
  // Shows in the status line that the source has handed on all it had (a
  // capture file read to its end, or --duration passed), so a still list
  // means the input is done, not that the reading is slow. Any thread.
  void ReportSourceEnded(SourceEnd end = SourceEnd::EndOfInput);

  // The pieces tests look at and drive. Interface thread, except the feed,
  // which any thread may read.
  ui::Application& Application() { return app_; }
  const feed::Feed& LiveFeed() const { return feed_; }
  std::string FrontPage() const { return pages_->FrontPage(); }
  const std::shared_ptr<ui::InputField>& FilterInput() const { return filter_input_; }
  const std::shared_ptr<ui::TextView>& StatusBar() const { return status_bar_; }
  const std::shared_ptr<ui::TextView>& MessageBar() const { return message_bar_; }
  const std::shared_ptr<ui::Table>& PacketTable() const { return packet_table_; }
  const std::shared_ptr<ui::TextView>& DetailView() const { return detail_view_; }
  const AttrCompleter& Completer() const { return completer_; }
  const std::shared_ptr<SessionView>& Sessions() const { return sessions_view_; }
  const std::shared_ptr<ui::InputField>& FindInput() const { return find_input_; }
  TimeMode PacketTimeMode() const { return table_source_->GetTimeMode(); }
  session::Correlator& Correlator() { return feed_.Correlator(); }
  // The handlers the keys and widgets call, for tests that step the interface
  // without a terminal. Interface thread.
  bool HandleKey(const ui::Key& key);
  void RefreshNow();
  // Takes every packet waiting in the queue as the consumer task would.
  void ConsumeWaiting();

 private:
  friend util::Result<std::unique_ptr<App>> New(std::stop_token, buffer::RingBuffer&, capture::PacketQueue&,
                                                const radius::Dictionary&, std::string, std::string, AppOptions);
  App(std::stop_token run_stop, buffer::RingBuffer& ring, capture::PacketQueue& queue, const radius::Dictionary& dict,
      std::string source_name, filter::FilterPtr filter, std::string filter_text, AppOptions options);

  void BuildScreen();
  void RepaintStatus();
  void BuildPages();
  void ShowPage(const std::string& name);

  // The main page's handlers.
  void OnFilterChanged(const std::string& text);
  void SetActiveFilter(filter::FilterPtr filter, const std::string& text);
  void RepaintFilterState();
  void OnFilterDone(ui::Key key);
  void OnPacketSelected(int row, int column);
  void UpdateDetailView(const radius::Packet& packet);
  // The detail pane again when what the tracker says of its packet changed
  // (its answer or its timeout came), where the user had scrolled it to.
  void RefreshDetailView();
  TransactionDetail CollectTransactionDetail(int64_t number) const;
  void ClearDetailView();
  void SelectPaired();
  // A message on the message line: plain text in yellow, or markup. It stays
  // for the message time, then until the next key; the refresh leaves it.
  void Notify(const std::string& text);
  void ShowMessage(std::string markup);
  void LayOutMainPage(const std::shared_ptr<ui::Widget>& bottom);
  ExportList ListForExport() const;
  // Before each key: a message whose time is up goes.
  void ExpireMessage();
  void RepaintMessage(const SourceState& source);
  void ClearDisplay();
  void TogglePause();
  void FollowSession();
  void CompleteFilter();
  void ToggleDetailFocus();
  void FocusClicked(const ui::Mouse& mouse);
  void ApplyFilter(const std::string& text);

  // Find: a prompt in place of the footer, then n and N, moving the selection
  // to the next or previous listed packet that matches, the list unchanged.
  void OpenFind();
  void CloseFind();
  void OnFindDone(ui::Key key);
  void FindNext(bool forward);
  // "t": the TIME column's next mode.
  void CycleTimeMode();

  // The refresh task: what it shows is collected off the interface thread as
  // plain values, then put on screen on it.
  void RefreshLoop(std::stop_token stop);
  struct Refresh {
    feed::FeedStatus feed;
    SourceState source;
    stats::Snapshot snapshot;
    std::shared_ptr<const session::SessionList> sessions;
    auth::ChecksSnapshot checks;
  };
  Refresh CollectRefresh() const;
  void ApplyRefresh(const Refresh& refresh);
  SourceState CollectSourceState() const;
  std::string StatusText(const feed::FeedStatus& feed, const SourceState& source) const;

  ui::Application app_;
  std::shared_ptr<ui::Pages> pages_;
  std::shared_ptr<ui::Flex> layout_;
  std::shared_ptr<ui::Flex> content_;  // the packet table above the detail pane
  std::shared_ptr<ui::InputField> filter_input_;
  std::shared_ptr<ui::TextView> status_bar_;
  std::shared_ptr<ui::TextView> message_bar_;
  std::shared_ptr<ui::Table> packet_table_;
  std::shared_ptr<ui::TextView> detail_view_;
  std::shared_ptr<ui::TextView> help_view_;
  std::shared_ptr<ui::TextView> footer_bar_;
  std::shared_ptr<ui::InputField> find_input_;
  std::shared_ptr<ui::Widget> sessions_page_;
  std::shared_ptr<SessionView> sessions_view_;
  // Set by the interface thread as the sessions page comes to the front or
  // leaves it; read by the refresh: a snapshot of every session is taken
  // only for the page that shows them.
  std::atomic<bool> sessions_in_front_{false};
  std::shared_ptr<ExportView> export_view_;
  std::shared_ptr<ui::Widget> stats_page_;
  std::shared_ptr<ui::Widget> export_page_;
  std::shared_ptr<ui::Widget> presets_page_;
  std::function<void(std::shared_ptr<const session::SessionList>)> update_sessions_;
  std::function<void(const stats::Snapshot&, const auth::ChecksSnapshot&)> update_stats_;
  std::vector<std::shared_ptr<void>> keep_alive_;  // the page objects behind the widgets

  AttrCompleter completer_;
  const radius::Dictionary& dict_;
  const auth::Ledger* checks_ = nullptr;
  auth::Revealer* revealer_ = nullptr;
  feed::Feed feed_;
  std::vector<config::PresetEntry> presets_;
  std::string presets_error_;  // why the presets file could not be read, or empty
  const std::string source_name_;
  std::shared_ptr<PacketTableSource> table_source_;
  capture::PacketQueue& packet_queue_;
  std::stop_token source_done_;

  // Interface thread only.
  std::string filter_text_;
  std::string unknown_names_;                            // names in the filter the dictionary does not know
  std::optional<int64_t> selected_number_;               // the store number of the packet in the detail pane
  std::optional<transaction::PacketFacts> shown_facts_;  // what the detail pane shows of its transaction
  std::string filter_error_;                             // why the input's text does not parse, or empty
  std::string message_;                                  // markup
  std::chrono::steady_clock::time_point message_until_;
  const std::chrono::milliseconds message_time_;
  bool focus_detail_ = false;
  std::string find_text_;   // what n and N look for
  bool find_open_ = false;  // the find prompt has the footer's line
  const bool mouse_;

  // How the capture source is doing, set from the capture task.
  mutable util::Mutex source_mu_;
  SourceState source_state_ GUARDED_BY(source_mu_);

  // The interface's own stop: the run's, F10, or the end of the event loop.
  std::stop_source ctx_;
  std::stop_callback<std::function<void()>> follow_run_;
  std::jthread consumer_;
  std::jthread refresher_;
};

// Builds the interface. An invalid initial filter text is "invalid filter: <reason>",
// returned before anything touches the terminal.
util::Result<std::unique_ptr<App>> New(std::stop_token run_stop, buffer::RingBuffer& ring, capture::PacketQueue& queue,
                                       const radius::Dictionary& dict, std::string source_name, std::string filter_text,
                                       AppOptions options = {});

}  // namespace vexlon::tui
