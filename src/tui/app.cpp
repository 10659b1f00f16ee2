#include "tui/app.hpp"

#include "filter/evaluator.hpp"
#include "tui/help_text.hpp"
#include "ui/terminal_screen.hpp"
#include "util/log.hpp"

namespace vexlon::tui {
namespace {

const ui::Color kDarkBlue = ui::Color::Rgb(0x00008b);
const ui::Color kDarkSlateGray = ui::Color::Rgb(0x2f4f4f);

template <class View = ui::TextView>
std::shared_ptr<View> Line(std::string text) {
  auto line = std::make_shared<View>();
  line->SetMarkup(true);
  line->SetWrap(false);
  line->SetScrollable(false);
  line->SetBackgroundColor(kDarkBlue);
  line->SetTextColor(ui::colors::kWhite);
  line->SetText(std::move(text));
  return line;
}

}  // namespace

util::Result<std::unique_ptr<App>> New(std::stop_token run_stop, buffer::RingBuffer& ring, capture::PacketQueue& queue,
                                       const radius::Dictionary& dict, std::string source_name, std::string filter_text,
                                       AppOptions options) {
  filter::FilterPtr filter;
  if (!filter_text.empty()) {
    auto compiled = filter::Compile(filter_text, &dict);
    if (!compiled) return util::Wrap("invalid filter", compiled.error());
    filter = *compiled;
  }
  std::unique_ptr<App> app(new App(std::move(run_stop), ring, queue, dict, std::move(source_name), std::move(filter),
                                   std::move(filter_text), std::move(options)));
  app->BuildScreen();
  return app;
}

namespace {

// What Tab completes in the filter input: the dictionary's names and the
// fields that are not attributes (packet.type, packet.latency...).
std::vector<std::string> CompletionNames(const radius::Dictionary& dict) {
  std::vector<std::string> names = dict.AttrNames();
  for (std::string_view field : filter::kPacketFields) names.emplace_back(field);
  return names;
}

// The terminal, unless a test hands its own screen, with the colours and
// mouse reports the user chose.
std::unique_ptr<ui::Screen> ScreenFor(AppOptions& options) {
  if (options.screen) return std::move(options.screen);
  return std::make_unique<ui::TerminalScreen>(
      "/dev/tty", ui::TerminalOptions{.colour = options.display.colour, .mouse = options.display.mouse});
}

feed::FeedOptions InterfaceFeed(filter::FilterPtr filter, const transaction::TrackerOptions& tracking, bool live_clock,
                                metrics::Recorder* metrics, const auth::Ledger* checks) {
  feed::FeedOptions options;
  options.live_clock = live_clock;
  options.metrics = metrics;
  options.checks = checks;
  options.max_sessions = kMaxSessions;
  options.filter = std::move(filter);
  options.tracking = tracking;
  options.end_with_source = false;
  return options;
}

}  // namespace

App::App(std::stop_token run_stop, buffer::RingBuffer& ring, capture::PacketQueue& queue,
         const radius::Dictionary& dict, std::string source_name, filter::FilterPtr filter, std::string filter_text,
         AppOptions options)
    : app_(ScreenFor(options)),
      completer_(CompletionNames(dict)),
      dict_(dict),
      checks_(options.checks),
      revealer_(options.revealer),
      feed_(ring, InterfaceFeed(filter, options.tracking, options.live_clock, options.metrics, options.checks)),
      source_name_(std::move(source_name)),
      packet_queue_(queue),
      source_done_(options.source_done),
      message_time_(options.message_time),
      mouse_(options.display.mouse),
      follow_run_(std::move(run_stop), std::function<void()>([this] { ctx_.request_stop(); })) {
  if (options.presets) {
    presets_ = std::move(*options.presets);
  } else if (auto loaded = config::LoadPresets(options.config_path)) {
    presets_ = std::move(*loaded);
  } else {
    // An empty picker must say why: the file the user wrote does not parse.
    presets_error_ = loaded.error().Message();
  }
  SetActiveFilter(std::move(filter), filter_text);
  table_source_ = std::make_shared<PacketTableSource>(feed_, std::move(options.display.columns),
                                                      std::move(options.display.timestamp_layout));
  // A rebuilt list shows at once, whichever thread built it.
  feed_.OnListReplaced([this] { app_.Draw(); });
}

App::~App() {
  ctx_.request_stop();
  util::log::SetWriteObserver(nullptr);
}

void App::BuildScreen() {
  filter_input_ = std::make_shared<ui::InputField>();
  filter_input_->SetLabel(" Filter: ");
  filter_input_->SetLabelColor(ui::colors::kWhite);
  filter_input_->SetFieldBackgroundColor(kDarkSlateGray);
  filter_input_->SetFieldTextColor(ui::colors::kWhite);
  filter_input_->SetText(filter_text_);
  // Attached only now, so the initial text raises no change.
  filter_input_->SetChangedFunc([this](const std::string& text) { OnFilterChanged(text); });
  filter_input_->SetDoneFunc([this](ui::Key key) { OnFilterDone(key); });

  status_bar_ = Line("");
  message_bar_ = Line("");
  message_bar_->SetWrap(true);

  packet_table_ = std::make_shared<ui::Table>();
  packet_table_->SetDataSource(table_source_);
  packet_table_->SetFixedRows(1);
  packet_table_->SetSelectable(true);
  packet_table_->SetSelectedColors(ui::colors::kBlack, ui::colors::kAqua);
  packet_table_->SetSelectionChangedFunc([this](int row, int column) { OnPacketSelected(row, column); });
  // End follows the live list; the status line says so at once.
  packet_table_->SetTailable(true);
  packet_table_->SetTailChangedFunc(
      [this](bool) { status_bar_->SetText(StatusText(feed_.Status(), CollectSourceState())); });

  detail_view_ = std::make_shared<ui::TextView>();
  detail_view_->SetBorder(true);
  detail_view_->SetBorderColor(ui::colors::kGray);
  detail_view_->SetTitle(" Packet Detail ");
  detail_view_->SetMarkup(true);
  detail_view_->SetWrap(true);

  help_view_ = std::make_shared<ui::TextView>();
  help_view_->SetBorder(true);
  help_view_->SetBorderColor(ui::colors::kAqua);
  help_view_->SetTitle(" Help — Vexlon ");
  help_view_->SetMarkup(true);
  help_view_->SetText(std::string(HelpText()));

  BuildPages();

  // Fitted to the screen's width when drawn: a narrow terminal keeps the quit key.
  footer_bar_ = Line<FooterBar>(std::string(FooterText()));

  find_input_ = std::make_shared<ui::InputField>();
  find_input_->SetLabel(" Find: ");
  find_input_->SetLabelColor(ui::colors::kWhite);
  find_input_->SetFieldBackgroundColor(kDarkSlateGray);
  find_input_->SetFieldTextColor(ui::colors::kWhite);
  find_input_->SetDoneFunc([this](ui::Key key) { OnFindDone(key); });

  content_ = std::make_shared<ui::Flex>(ui::Flex::Direction::Vertical);
  content_->AddItem(packet_table_, 0, 3, true);
  content_->AddItem(detail_view_, 0, 2, false);

  layout_ = std::make_shared<ui::Flex>(ui::Flex::Direction::Vertical);
  LayOutMainPage(footer_bar_);

  pages_ = std::make_shared<ui::Pages>();
  pages_->AddPage("main", layout_, true);
  pages_->AddPage("sessions", sessions_page_, false);
  pages_->AddPage("stats", stats_page_, false);
  pages_->AddPage("export", export_page_, false);
  pages_->AddPage("presets", presets_page_, false);
  pages_->AddPage("help", help_view_, false);
  pages_->SwitchToPage("main");

  app_.SetRoot(pages_);
  app_.SetFocus(packet_table_);
  app_.SetInputCapture([this](const ui::Key& key) { return HandleKey(key); });
  // With display.mouse off no report is asked for; a test's screen may still
  // send one, and it means nothing then.
  app_.SetMouseCapture([this](const ui::Mouse& mouse) {
    if (!mouse_) return true;
    FocusClicked(mouse);
    return false;
  });
}

// The main page top to bottom; the last line is the footer, or the find
// prompt while it is open.
void App::LayOutMainPage(const std::shared_ptr<ui::Widget>& bottom) {
  layout_->Clear();
  layout_->AddItem(filter_input_, 1, 0, false);
  layout_->AddItem(status_bar_, 1, 0, false);
  layout_->AddFittedItem(message_bar_);
  layout_->AddItem(content_, 0, 1, true);
  layout_->AddItem(bottom, 1, 0, false);
}

void App::ShowPage(const std::string& name) {
  // Another page, or F2: the find prompt gives the footer back unused.
  if (find_open_) CloseFind();
  pages_->SwitchToPage(name);
  sessions_in_front_.store(name == "sessions");
  // The sessions as they are now, not as of the last refresh it skipped.
  if (name == "sessions") update_sessions_(feed_.Correlator().Sessions());
  if (name == "main") {
    app_.SetFocus(packet_table_);
  } else if (auto page = pages_->PageNamed(name)) {
    app_.SetFocus(page);
  }
}

util::Status App::Run() {
  // Log lines land on the terminal under the interface: repaint over them.
  util::log::SetWriteObserver([this] {
    app_.RequestFullRepaint();
    app_.Draw();
  });
  const std::stop_token stop = ctx_.get_token();
  consumer_ = std::jthread([this, stop] {
    // Only memory running out ends the feed before the interface does; the
    // list then stands still, and the status line says why.
    if (auto fed = feed_.Run(stop, packet_queue_, source_done_, {}); !fed) ReportCaptureError(fed.error().Message());
  });
  refresher_ = std::jthread([this, stop] { RefreshLoop(stop); });
  util::Status result = app_.Run();
  ctx_.request_stop();
  return result;
}

void App::Quit() {
  ctx_.request_stop();
  app_.Stop();
}

void App::ReportCaptureError(const std::string& message) {
  {
    util::MutexLock lock(source_mu_);
    source_state_.capture_error = message;
  }
  RepaintStatus();
}

void App::ReportSourceEnded(SourceEnd end) {
  {
    util::MutexLock lock(source_mu_);
    source_state_.end = end;
  }
  RepaintStatus();
}

SourceState App::CollectSourceState() const {
  util::MutexLock lock(source_mu_);
  return source_state_;
}

void App::RepaintStatus() {
  // After a failure the refresh task has stopped with the run; paint the line
  // once more. Not waited for: a loop that has ended just refuses it.
  (void)app_.QueueUpdateDraw([this, feed = feed_.Status(), source = CollectSourceState()] {
    status_bar_->SetText(StatusText(feed, source));
    RepaintMessage(source);
  });
}

}  // namespace vexlon::tui
