#include "app/signals.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>

#include "util/log.hpp"
#include "util/sleep.hpp"
#include "util/unique_fd.hpp"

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

namespace {

void TakeStopSignal(std::stop_source& run) {
  util::log::Info("Shutting down...");
  g_signalled.store(true);
  run.request_stop();
}

// Without the descriptors the watcher polls for signals instead, and a stop is
// noticed within one tick.
void PollForStopSignal(std::stop_token own, std::stop_source& run) {
  const sigset_t set = StopSignals();
  const timespec tick{0, 50 * 1000 * 1000};
  while (!own.stop_requested() && !run.stop_requested()) {
    if (sigtimedwait(&set, nullptr, &tick) > 0) return TakeStopSignal(run);
  }
}

}  // namespace

std::jthread StartSignalWatcher(std::stop_source run) {
  return std::jthread([run](std::stop_token own) mutable {
    // The watcher sleeps until a stop signal is pending or the run stops, so
    // that ending the run does not wait on a timer.
    const sigset_t set = StopSignals();
    const util::UniqueFd signals(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    const util::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!signals || !wake) return PollForStopSignal(own, run);
    auto wake_up = [fd = wake.Get()] { (void)::eventfd_write(fd, 1); };
    // Declared after `wake`, so they are deregistered before the eventfd closes.
    std::stop_callback on_own_stop(own, wake_up);
    std::stop_callback on_run_stop(run.get_token(), wake_up);
    while (!own.stop_requested() && !run.stop_requested()) {
      pollfd fds[2] = {{signals.Get(), POLLIN, 0}, {wake.Get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;  // EINTR: look again
      signalfd_siginfo info;
      if ((fds[0].revents & POLLIN) != 0 && ::read(signals.Get(), &info, sizeof info) == sizeof info) {
        return TakeStopSignal(run);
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
    // The wait ends early when the run stops by another path or this thread
    // is stopped; only a deadline that really passed stops the run.
    std::stop_source either;
    std::stop_callback on_own_stop(own, [&either] { either.request_stop(); });
    std::stop_callback on_run_stop(run.get_token(), [&either] { either.request_stop(); });
    if (util::SleepUntil(either.get_token(), when)) run.request_stop();
  });
}

}  // namespace vexlon::app
