// The stop-aware sleep: a stop ends it at once, a deadline ends it no sooner
// than the deadline.
#include "util/sleep.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

namespace vexlon::util {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(Sleep, AStopEndsTheSleepAtOnce) {
  // Spans the test could never wait out: only the stop can end them.
  struct Case {
    const char* what;
    std::function<bool(std::stop_token)> sleep;
  } cases[] = {
      {"an hour", [](std::stop_token s) { return SleepFor(s, 1h); }},
      {"longer than the clock counts", [](std::stop_token s) { return SleepFor(s, Clock::duration::max()); }},
      {"the last instant", [](std::stop_token s) { return SleepUntil(s, Clock::time_point::max()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::stop_source stop;
    std::promise<void> started;
    auto slept = std::async(std::launch::async, [&] {
      started.set_value();
      return c.sleep(stop.get_token());
    });
    started.get_future().wait();
    stop.request_stop();
    EXPECT_FALSE(slept.get());
  }
}

TEST(Sleep, AStopAlreadyRequestedReturnsAtOnce) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(SleepFor(stop.get_token(), 1h));
  EXPECT_FALSE(SleepUntil(stop.get_token(), Clock::now() - 1s));
}

TEST(Sleep, ADeadlinePassedWithoutAStopReturnsTrue) {
  std::stop_source stop;
  // Already past: no wait at all.
  EXPECT_TRUE(SleepUntil(stop.get_token(), Clock::now() - 1h));
  EXPECT_TRUE(SleepUntil(stop.get_token(), Clock::time_point::min()));
  EXPECT_TRUE(SleepFor(stop.get_token(), 0s));
  EXPECT_TRUE(SleepFor(stop.get_token(), -1s));
  // Ahead: it returns once the deadline has come, not before.
  const auto deadline = Clock::now() + 20ms;
  EXPECT_TRUE(SleepUntil(stop.get_token(), deadline));
  EXPECT_GE(Clock::now(), deadline);
  // A token that can never be stopped still sees its deadline.
  EXPECT_TRUE(SleepFor(std::stop_token(), 1ms));
}

}  // namespace
}  // namespace vexlon::util
