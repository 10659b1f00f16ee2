#pragma once
// The headless summary's third line: how the server answered, and how fast
// (nearest-rank percentiles of the latency from the first transmission).
#include <string>

#include "transaction/tracker.hpp"

namespace vexlon::app {

// Ends with a newline; empty when no transaction was seen.
std::string TransactionSummary(const transaction::Tracker& tracker);

}  // namespace vexlon::app
