#pragma once
// The one way a task waits out time: until a deadline or until its stop is
// requested, whichever comes first. A stop ends the wait at once, so ending a
// run never waits on a timer.
#include <chrono>
#include <stop_token>

namespace vexlon::util {

// True when the deadline passed without a stop; false as soon as stop is
// requested (at once if it already was). A deadline in the past returns at once.
bool SleepUntil(std::stop_token stop, std::chrono::steady_clock::time_point deadline);
// The same for a span of time from now.
bool SleepFor(std::stop_token stop, std::chrono::steady_clock::duration span);

}  // namespace vexlon::util
