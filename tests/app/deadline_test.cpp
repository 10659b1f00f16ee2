#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <stop_token>
#include <thread>

#include "app/signals.hpp"
#include "util/duration.hpp"

namespace vexlon::app {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

TEST(DeadlineAfter, LimitsTheClockCannotReachMeanNoLimit) {
  const Clock::time_point now = Clock::now();
  const auto max_ns = nanoseconds(std::numeric_limits<int64_t>::max());
  struct Case {
    const char* name;
    util::Duration limit;
    std::optional<Clock::time_point> want;
  } cases[] = {
      {"zero", nanoseconds(0), std::nullopt},
      {"negative", nanoseconds(-5), std::nullopt},
      {"one second", std::chrono::seconds(1), now + std::chrono::seconds(1)},
      {"a century", std::chrono::hours(24 * 36525), now + std::chrono::hours(24 * 36525)},
      {"the largest duration", max_ns, std::nullopt},
      {"just past the clock's end",
       std::chrono::duration_cast<nanoseconds>(Clock::time_point::max() - now) + nanoseconds(1), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeadlineAfter(now, c.limit), c.want) << c.name;
  }
}

TEST(DeadlineAfter, ParsedDurationsNeverLandInThePast) {
  const Clock::time_point now = Clock::now();
  for (const char* text : {"9223372036854775807ns", "2562047h47m16.854775807s", "2562047h"}) {
    auto limit = util::ParseDuration(text);
    ASSERT_TRUE(limit.has_value()) << text;
    auto deadline = DeadlineAfter(now, *limit);
    if (deadline) {
      EXPECT_GT(*deadline, now) << text;
    }
  }
}

TEST(StartDeadline, StopsTheRunOnlyWhenTheLimitPasses) {
  using namespace std::chrono_literals;
  {
    std::stop_source run;
    std::jthread deadline = StartDeadline(run, 10ms);
    deadline.join();
    EXPECT_TRUE(run.stop_requested());
  }
  {
    // Stopped itself (the run returning) long before its hour: it ends at
    // once and leaves the run alone.
    std::stop_source run;
    std::jthread deadline = StartDeadline(run, 1h);
    deadline.request_stop();
    deadline.join();
    EXPECT_FALSE(run.stop_requested());
  }
  {
    // The run stopped by another path: the deadline ends with it.
    std::stop_source run;
    std::jthread deadline = StartDeadline(run, 1h);
    run.request_stop();
    deadline.join();
  }
  std::stop_source run;
  EXPECT_FALSE(StartDeadline(run, 0ms).joinable()) << "no limit, no thread";
}

}  // namespace
}  // namespace vexlon::app
