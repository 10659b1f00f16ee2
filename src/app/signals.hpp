#pragma once
// The run's stop signals: SIGINT/SIGTERM and the --duration deadline.
#include <chrono>
#include <optional>
#include <stop_token>
#include <thread>

#include "util/duration.hpp"

namespace vexlon::app {

// Blocks SIGINT and SIGTERM in the calling thread (and so in every thread it
// starts later), so that only the watcher takes them; ignores SIGPIPE so that a
// closed output pipe is an error to report, not the end of the process.
void PrepareProcessSignals();

// Waits for the first SIGINT or SIGTERM, logs "Shutting down..." and requests a
// stop; ends when the stop is requested by any path. Later signals stay blocked
// and pending, so they cannot kill the process while it finishes.
std::jthread StartSignalWatcher(std::stop_source run);

// True once the watcher has taken a signal (set before it requests the stop):
// a stop that came from the user or the system, not from the run itself.
bool StopSignalReceived();

// The moment `limit` after now, or nothing when there is no limit: zero or
// negative, or so far ahead that the clock cannot count to it.
std::optional<std::chrono::steady_clock::time_point> DeadlineAfter(std::chrono::steady_clock::time_point now,
                                                                   util::Duration limit);

// Requests a stop once `limit` has passed (no limit as DeadlineAfter says).
std::jthread StartDeadline(std::stop_source run, util::Duration limit);

}  // namespace vexlon::app
