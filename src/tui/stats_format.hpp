#pragma once
// The pieces of the statistics dashboard, each a pure function of a snapshot
// (or of one of its values), so the page can be rebuilt from scratch twice a
// second.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "stats/snapshot.hpp"
#include "util/duration.hpp"

namespace vexlon::tui {

// Column lines (markup): heading, rule, one line per packet type.
std::vector<std::string> FormatPacketTypes(const stats::Snapshot& snapshot);
// Column lines (markup): heading, rule, accept / reject (/ challenge) shares.
std::vector<std::string> FormatAuthResults(const stats::Snapshot& snapshot);
// Column lines (markup): heading, rule, the busiest NAS (at most 10).
std::vector<std::string> FormatTopNAS(const stats::Snapshot& snapshot);

// The 15-minute bar chart (markup, five rows and a base line); "" for no buckets.
std::string RenderTrendChart(std::span<const stats::TrendBucket> buckets);

// hh:mm:ss of d rounded to the second; hours are not limited to 24.
std::string FormatDuration(util::Duration d);
// Decimal with thousands separated by commas: 1,234,567.
std::string FormatNumber(uint64_t n);
std::string FormatNumber(int64_t n);

}  // namespace vexlon::tui
