#include "app/run.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "app/build_info.hpp"
#include "app/command_line.hpp"
#include "app/headless.hpp"
#include "app/select_source.hpp"
#include "app/signals.hpp"
#include "buffer/ring_buffer.hpp"
#include "config/file_config.hpp"
#include "filter/filter.hpp"
#include "output/writer.hpp"
#include "radius/decoder.hpp"
#include "radius/embedded.hpp"
#include "tui/app.hpp"
#include "util/log.hpp"
#include "util/write_all.hpp"

namespace vexlon::app {
namespace {

// What a failed capture source said, for an interface that is not up yet
// when it fails (or is).
class CaptureFailure {
 public:
  void Set(std::string message) {
    std::lock_guard lock(mu_);
    message_ = std::move(message);
    if (notify_) notify_(message_);
  }
  // Calls notify with the failure now if there was one, else when it happens.
  void OnFailure(std::function<void(const std::string&)> notify) {
    std::lock_guard lock(mu_);
    notify_ = std::move(notify);
    if (notify_ && !message_.empty()) notify_(message_);
  }

 private:
  std::mutex mu_;
  std::string message_;
  std::function<void(const std::string&)> notify_;
};

util::Status RunTUI(std::stop_token run, buffer::RingBuffer& ring, capture::PacketQueue& queue,
                    const radius::Dictionary& dict, std::string source_name, const config::Config& settings,
                    CaptureFailure& failure) {
  tui::AppOptions options;
  options.config_path = settings.ConfigFile;
  auto app = tui::New(run, ring, queue, dict, std::move(source_name), settings.Filter, std::move(options));
  if (!app) return util::Wrap("starting TUI", app.error());
  tui::App* shown = app->get();
  failure.OnFailure([shown](const std::string& message) { shown->ReportCaptureError(message); });
  // A failed source or the end of --duration leave the screen up until the
  // user quits; SIGINT and SIGTERM end the interface too.
  std::stop_callback quit_on_signal(run, [shown] {
    if (StopSignalReceived()) shown->Quit();
  });
  util::Status result = (*app)->Run();
  failure.OnFailure(nullptr);
  return result;
}

util::Status Run(config::Config settings) {
  // Settings: the command line, completed by the configuration file.
  auto file = config::LoadFileConfig(settings.ConfigFile);
  if (!file) {
    util::log::Warn("Failed to load config file", {{"error", file.error().Message()}});
  } else {
    config::MergeWithCLI(settings, &*file);
  }

  // Dictionaries: the built-in set, then the user's files in order.
  auto dict = radius::LoadEmbeddedDictionaries();
  for (const auto& path : settings.Dictionaries) {
    if (auto st = dict->ParseFile(path); !st) {
      util::log::Warn("Failed to load dictionary", {{"path", path}, {"error", st.error().Message()}});
    }
  }
  const radius::Decoder decoder(*dict);

  auto source = SelectCaptureSource(settings);
  if (!source) return util::Fail(source.error());
  if (!*source) {
    util::WriteAll(STDOUT_FILENO, fmt::format("Vexlon {}\nNo capture source specified. Use --interface, --detail, --listen, or --read.\n"
                                        "Run 'vexlon --help' for usage information.\n",
                                        kVersion));
    return {};
  }
  capture::Source& src = **source;

  // The run's stop: signals, the duration limit, a failing source, or return.
  std::stop_source run;
  struct StopOnReturn {
    std::stop_source& s;
    ~StopOnReturn() { s.request_stop(); }
  };
  std::jthread deadline = StartDeadline(run, settings.Duration);
  std::jthread watcher = StartSignalWatcher(run);

  capture::PacketQueue queue(capture::kPacketQueueCapacity);
  buffer::RingBuffer ring(buffer::kDefaultCapacity);

  CaptureFailure failure;
  std::jthread capture_task([&src, &decoder, &queue, &failure, run]() mutable {
    if (auto st = src.Start(run.get_token(), decoder, queue); !st) {
      util::log::Error("Capture error", {{"source", src.Name()}, {"error", st.error().Message()}});
      failure.Set(st.error().Message());
      run.request_stop();
    }
  });
  // Declared after the tasks so it fires first when this function returns,
  // before the tasks are joined.
  StopOnReturn stop_on_return{run};

  std::shared_ptr<const filter::Filter> compiled;
  if (!settings.Filter.empty()) {
    auto f = filter::Compile(settings.Filter, dict.get());
    if (!f) return util::Wrap("invalid filter", f.error());
    compiled = *f;
    util::WriteAll(STDERR_FILENO, fmt::format("Vexlon {} — capturing from {} (filter: {})\n", kVersion, src.Name(),
                                        settings.Filter));
  } else {
    util::WriteAll(STDERR_FILENO, fmt::format("Vexlon {} — capturing from {}\n", kVersion, src.Name()));
  }

  if (!settings.Headless) {
    return RunTUI(run.get_token(), ring, queue, *dict, src.Name(), settings, failure);
  }
  output::FdWriter out(STDOUT_FILENO, "/dev/stdout");
  return RunHeadless(run.get_token(), settings, compiled.get(), ring, queue, out);
}

}  // namespace

int Main(const std::vector<std::string>& args) {
  PrepareProcessSignals();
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
    result = Run(std::move(command->settings));
  }
  if (!result) {
    util::WriteAll(STDERR_FILENO, "Error: " + result.error().Message() + "\n");
    return 1;
  }
  return 0;
}

}  // namespace vexlon::app
