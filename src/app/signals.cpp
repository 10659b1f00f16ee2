#include "app/signals.hpp"

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "util/log.hpp"

namespace vexlon::app {
namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void PrepareProcessSignals() {
  sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

namespace {
std::atomic<bool> g_signalled{false};
}  // namespace

bool StopSignalReceived() { return g_signalled.load(); }

std::jthread StartSignalWatcher(std::stop_source run) {
  return std::jthread([run](std::stop_token own) mutable {
    sigset_t set = StopSignals();
    const timespec tick{0, 50 * 1000 * 1000};
    while (!own.stop_requested() && !run.stop_requested()) {
      if (sigtimedwait(&set, nullptr, &tick) > 0) {
        util::log::Info("Shutting down...");
        g_signalled.store(true);
        run.request_stop();
        return;
      }
    }
  });
}

std::optional<std::chrono::steady_clock::time_point> DeadlineAfter(std::chrono::steady_clock::time_point now,
                                                                   util::Duration limit) {
  using Clock = std::chrono::steady_clock;
  if (limit.count() <= 0) return std::nullopt;
  // A limit the clock cannot reach is no limit; adding it would wrap round
  // into the past and end the run at once.
  if (limit > std::chrono::duration_cast<util::Duration>(Clock::time_point::max() - now)) return std::nullopt;
  return now + std::chrono::duration_cast<Clock::duration>(limit);
}

std::jthread StartDeadline(std::stop_source run, util::Duration limit) {
  const auto deadline = DeadlineAfter(std::chrono::steady_clock::now(), limit);
  if (!deadline) return {};
  return std::jthread([run, when = *deadline](std::stop_token own) mutable {
    std::mutex mu;
    std::condition_variable_any cv;
    std::unique_lock lock(mu);
    std::stop_token run_token = run.get_token();
    std::stop_callback wake_on_run_stop(run_token, [&] { cv.notify_all(); });
    if (!cv.wait_until(lock, own, when, [&] { return run_token.stop_requested(); }) && !own.stop_requested()) {
      run.request_stop();
    }
  });
}

}  // namespace vexlon::app
