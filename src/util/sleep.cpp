#include "util/sleep.hpp"

#include <condition_variable>
#include <utility>

#include "util/mutex.hpp"

namespace vexlon::util {

bool SleepUntil(std::stop_token stop, std::chrono::steady_clock::time_point deadline) {
  if (deadline <= std::chrono::steady_clock::now()) return !stop.stop_requested();
  // Nothing else ever signals this variable: only the stop (through the
  // wait's own stop callback) or the deadline end the wait.
  Mutex mu;
  std::condition_variable_any cv;
  MutexLock lock(mu);
  if (deadline == std::chrono::steady_clock::time_point::max()) {
    lock.Wait(cv, stop, [] { return false; });
  } else {
    lock.WaitUntil(cv, stop, deadline, [] { return false; });
  }
  return !stop.stop_requested();
}

bool SleepFor(std::stop_token stop, std::chrono::steady_clock::duration span) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  // A span the clock cannot count to never ends; adding it would wrap round
  // into the past.
  const Clock::time_point deadline = span > Clock::time_point::max() - now ? Clock::time_point::max() : now + span;
  return SleepUntil(std::move(stop), deadline);
}

}  // namespace vexlon::util
