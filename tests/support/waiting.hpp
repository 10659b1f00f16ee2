#pragma once
// Bounded waits for tests: a test waits for the condition it needs, never for
// a guessed time, and a condition that never comes fails the test when the
// bound passes instead of hanging it.
#include <chrono>
#include <cstddef>
#include <stop_token>
#include <thread>
#include <vector>

#include "util/queue.hpp"
#include "util/sleep.hpp"

namespace vexlon::testing {

// A stop token that is stopped once `span` has passed: the bound for any wait
// that ends on a stop (queue pops, update tickets).
class Timeout {
 public:
  explicit Timeout(std::chrono::steady_clock::duration span)
      : timer_([this, span](std::stop_token own) {
          if (util::SleepFor(own, span)) expired_.request_stop();
        }) {}
  std::stop_token Token() const { return expired_.get_token(); }
  bool Expired() const { return expired_.stop_requested(); }

 private:
  std::stop_source expired_;
  std::jthread timer_;  // last: stopped and joined before expired_ goes
};

// True once token is stopped (a one-shot event such as a source's readiness);
// false when timeout passes first.
inline bool WaitForStop(const std::stop_token& token,
                        std::chrono::steady_clock::duration timeout = std::chrono::seconds(5)) {
  return !util::SleepFor(token, timeout);
}

// The next n items of the queue in order, or fewer when they do not all come
// within timeout.
template <class T>
std::vector<T> PopN(util::BoundedQueue<T>& queue, size_t n,
                    std::chrono::steady_clock::duration timeout = std::chrono::seconds(5)) {
  std::vector<T> out;
  Timeout bound(timeout);
  while (out.size() < n) {
    auto item = queue.Pop(bound.Token());
    if (!item) break;
    out.push_back(std::move(*item));
  }
  return out;
}

// Polls a condition that nothing announces (the state of another process, of
// a queue's waiters) until it holds; false when timeout passes first. Only for
// conditions no event can be waited on for.
template <class Predicate>
bool Eventually(Predicate pred, std::chrono::steady_clock::duration timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    (void)util::SleepFor(std::stop_token(), std::chrono::milliseconds(1));
  }
}

}  // namespace vexlon::testing
