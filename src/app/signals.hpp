#pragma once
// The run's stop signals: SIGINT/SIGTERM and the --duration deadline.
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

// Requests a stop once `limit` has passed (no limit when it is zero or negative).
std::jthread StartDeadline(std::stop_source run, util::Duration limit);

}  // namespace vexlon::app
