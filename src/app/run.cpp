#include "app/run.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

#include "app/build_info.hpp"
#include "app/capture_task.hpp"
#include "app/command_line.hpp"
#include "app/completion.hpp"
#include "app/display_settings.hpp"
#include "app/headless.hpp"
#include "app/select_source.hpp"
#include "app/signals.hpp"
#include "auth/revealer.hpp"
#include "auth/verifier.hpp"
#include "buffer/ring_buffer.hpp"
#include "capture/pcap_writer.hpp"
#include "config/file_config.hpp"
#include "filter/filter.hpp"
#include "filter/unknown_names.hpp"
#include "metrics/http_server.hpp"
#include "metrics/recorder.hpp"
#include "output/writer.hpp"
#include "radius/decoder.hpp"
#include "radius/embedded.hpp"
#include "tui/app.hpp"
#include "util/log.hpp"
#include "util/write_all.hpp"

namespace vexlon::app {
namespace {

util::Status RunTUI(std::stop_token run, buffer::RingBuffer& ring, capture::PacketQueue& queue,
                    const radius::Dictionary& dict, std::string source_name, const config::Config& settings,
                    tui::DisplayOptions display, CaptureTask& capture, bool mirrored, bool live_clock,
                    metrics::Recorder* metrics) {
  // The verifier is the consumer's (through the tracker); the revealer the
  // interface thread's.
  std::vector<std::string> ignored;
  auth::Verifier verifier(auth::SecretBook::Make(settings.Secret, settings.SecretOverrides, &ignored));
  for (const std::string& key : ignored) {
    util::log::Warn("secrets.overrides key is no address or prefix; ignored", {{"key", key}});
  }
  std::optional<auth::Revealer> revealer;
  if (settings.RevealPasswords) revealer.emplace(dict, verifier.Secrets());
  tui::AppOptions options;
  options.display = std::move(display);
  options.tracking.checker = &verifier;
  options.checks = &verifier.Counts();
  options.revealer = revealer ? &*revealer : nullptr;
  options.config_path = settings.ConfigFile;
  options.tracking.timeout = settings.TransactionTimeout;
  options.tracking.duplicate_window = settings.DuplicateWindow;
  options.tracking.mirrored = mirrored;
  options.live_clock = live_clock;
  options.source_done = capture.Finished();
  options.metrics = metrics;
  auto app = tui::New(run, ring, queue, dict, std::move(source_name), settings.Filter, std::move(options));
  if (!app) return util::Wrap("starting TUI", app.error());
  tui::App* shown = app->get();
  capture.OnFailure([shown](const util::Error& error) { shown->ReportCaptureError(error.Message()); });
  // A failure is recorded before the source counts as ended. A source that
  // only ends when the run stops (a socket, a live interface) was ended by
  // --duration when no signal came: "End of file" would be false.
  std::stop_callback show_end(capture.Finished(), [shown, &capture, run, timed = settings.Duration.count() > 0] {
    if (capture.Failure()) return;
    const bool duration = timed && run.stop_requested() && !StopSignalReceived();
    shown->ReportSourceEnded(duration ? tui::SourceEnd::Duration : tui::SourceEnd::EndOfInput);
  });
  // A failed source or the end of --duration leave the screen up until the
  // user quits; SIGINT and SIGTERM end the interface too.
  std::stop_callback quit_on_signal(run, [shown] {
    if (StopSignalReceived()) shown->Quit();
  });
  util::Status result = (*app)->Run();
  capture.OnFailure(nullptr);
  if (!result) return result;
  // The terminal is the user's again: the failure that ended the capture is
  // written where it stays, as a headless run ends, and the status says so.
  if (auto failure = capture.Failure()) return util::Wrap("capture failed", *failure);
  return result;
}

// How long output written after the stop may wait for a slow reader.
constexpr auto kOutputGrace = std::chrono::milliseconds(500);

util::Status Run(config::Config settings) {
  // The run's stop: signals, the duration limit, a failing source, or return.
  // Signals are watched from the start, so that slow startup work (a large
  // dictionary) ends early too.
  std::stop_source run;
  struct StopOnReturn {
    std::stop_source& s;
    ~StopOnReturn() { s.request_stop(); }
  };
  std::jthread watcher = StartSignalWatcher(run);

  // Settings: the command line, completed by the configuration file.
  auto file = config::LoadFileConfig(settings.ConfigFile);
  // Without a configuration file (or directory) the interface looks as usual.
  config::DisplayConfig display = config::DefaultFileConfig().Display;
  if (!file) {
    util::log::Warn("Failed to load config file", {{"error", file.error().Message()}});
  } else {
    config::MergeWithCLI(settings, &*file);
    if (*file != config::FileConfig{}) display = file->Display;
  }

  // Dictionaries: the built-in set, then the user's files in order.
  auto dict = radius::LoadEmbeddedDictionaries();
  for (const auto& path : settings.Dictionaries) {
    auto st = dict->ParseFile(path, run.get_token());
    if (run.stop_requested()) return {};
    if (!st) util::log::Warn("Failed to load dictionary", {{"path", path}, {"error", st.error().Message()}});
  }
  const radius::Decoder decoder(*dict);
  // Checked in both modes: a configuration that names a column that does not
  // exist is wrong whichever mode runs it.
  auto look = DisplayFrom(display, *dict, std::getenv("NO_COLOR"));
  if (!look) return util::Fail(look.error());

  auto source = SelectCaptureSource(settings);
  if (!source) return util::Fail(source.error());
  if (!*source) {
    util::WriteAll(
        STDOUT_FILENO,
        fmt::format("Vexlon {}\nNo capture source specified. Use --interface, --detail, --listen, or --read.\n"
                    "Run 'vexlon --help' for usage information.\n",
                    kVersion));
    return {};
  }
  capture::Source& src = **source;
  // Refused before anything is opened: the combination can never work.
  if (!settings.WriteFile.empty() && !src.HasDatagrams()) {
    return util::Fail("--write cannot be used with " + src.Name() +
                      ": its records carry no datagram to write (use --listen, --interface or --read FILE.pcap)");
  }
  if (auto opened = src.Open(); !opened) return util::Fail(opened.error());
  std::unique_ptr<capture::PcapWriter> recorder;
  if (!settings.WriteFile.empty()) {
    auto created = capture::PcapWriter::Create(settings.WriteFile);
    if (!created) return util::Wrap("opening --write file", created.error());
    recorder = std::move(*created);
    src.SetRecorder(recorder.get());
  }

  // The metrics endpoint listens before the capture starts: a taken address
  // ends the run here, and the first scrape already finds every family.
  capture::CaptureHealth capture_health;
  std::unique_ptr<metrics::Recorder> counted;
  std::unique_ptr<metrics::HttpServer> metrics_server;
  if (!settings.MetricsListen.empty()) {
    if (settings.MetricsMaxLabelValues <= 0) return util::Fail("metrics: max_label_values must be positive");
    counted = std::make_unique<metrics::Recorder>(
        metrics::RecorderOptions{static_cast<size_t>(settings.MetricsMaxLabelValues), src.Type()});
    counted->WatchCapture(&capture_health);
    src.SetHealth(&capture_health);
    auto started = metrics::HttpServer::Start(
        settings.MetricsListen, [shown = counted.get()](metrics::Format format) { return shown->Render(format); });
    if (!started) return util::Fail(started.error());
    metrics_server = std::move(*started);
    util::log::Info("Metrics endpoint started",
                    {{"addr", settings.MetricsListen}, {"port", std::to_string(metrics_server->Port())}});
  }

  std::jthread deadline = StartDeadline(run, settings.Duration);

  capture::PacketQueue queue(capture::kPacketQueueCapacity);
  buffer::RingBuffer ring(buffer::kDefaultCapacity, static_cast<size_t>(settings.BufferBytes));

  CaptureTask capture_task(src, decoder, queue, run);
  // Declared after the tasks so it fires first when this function returns,
  // before the tasks are joined.
  StopOnReturn stop_on_return{run};

  std::shared_ptr<const filter::Filter> compiled;
  if (!settings.Filter.empty()) {
    auto f = filter::Compile(settings.Filter, dict.get());
    if (!f) return util::Wrap("invalid filter", f.error());
    compiled = *f;
    util::WriteAll(STDERR_FILENO,
                   fmt::format("Vexlon {} — capturing from {} (filter: {})\n", kVersion, src.Name(), settings.Filter));
  } else {
    util::WriteAll(STDERR_FILENO, fmt::format("Vexlon {} — capturing from {}\n", kVersion, src.Name()));
  }

  const bool mirrored = src.Type() == "udpmirror";
  // These sources stamp a packet with the time it arrived; files and detail
  // records carry their own times.
  const bool live_clock = mirrored || src.Type() == "pcap";
  if (!settings.Headless) {
    return RunTUI(run.get_token(), ring, queue, *dict, src.Name(), settings, std::move(*look), capture_task, mirrored,
                  live_clock, counted.get());
  }
  // Unknown names are not errors (detail files may carry any name), but a
  // typo would otherwise match nothing without a word.
  if (auto unknown = filter::UnknownNames(compiled.get(), *dict); !unknown.empty()) {
    util::log::Warn("Filter names attributes the dictionary does not know",
                    {{"names", filter::UnknownNamesText(unknown)}});
  }
  output::FdWriter out(STDOUT_FILENO, "/dev/stdout");
  std::stop_callback limit_output(run.get_token(),
                                  [&out] { out.GiveUpAt(std::chrono::steady_clock::now() + kOutputGrace); });
  auto result = RunHeadless(run.get_token(), settings, compiled, ring, queue, out, capture_task.Finished(), mirrored,
                            live_clock, counted.get(), dict.get());
  if (!result) return result;
  // The run is over: once the source has ended, a failure of it is the run's.
  run.request_stop();
  capture_task.Join();
  if (auto failure = capture_task.Failure()) return util::Wrap("capture failed", *failure);
  if (recorder) {
    if (auto closed = recorder->Close(); !closed) return util::Wrap("writing --write file", closed.error());
  }
  return {};
}

}  // namespace

int Main(const std::vector<std::string>& args) {
  PrepareProcessSignals();
  // "vexlon completion SHELL": the one word before any flag that is a command.
  if (!args.empty() && args[0] == "completion") {
    auto script = args.size() == 2 ? CompletionScript(args[1])
                                   : util::Result<std::string>(util::Fail("usage: vexlon completion bash|zsh|fish"));
    if (!script) {
      util::WriteAll(STDERR_FILENO, "Error: " + script.error().Message() + "\n");
      return 1;
    }
    util::WriteAll(STDOUT_FILENO, *script);
    return 0;
  }
  auto command = ParseCommandLine(args);
  util::Status result;
  if (!command) {
    result = util::Fail(command.error());
  } else if (command->action == Command::Action::Help) {
    util::WriteAll(STDOUT_FILENO, HelpText());
    return 0;
  } else if (command->action == Command::Action::Version) {
    util::WriteAll(STDOUT_FILENO, VersionText());
    return 0;
  } else {
    try {
      result = Run(std::move(command->settings));
    } catch (const std::bad_alloc&) {
      // By now the run's memory is released, so the message can be written.
      result = util::Fail("out of memory");
    }
  }
  if (!result) {
    util::WriteAll(STDERR_FILENO, "Error: " + result.error().Message() + "\n");
    return 1;
  }
  return 0;
}

}  // namespace vexlon::app
