#pragma once
// The statistics page's transaction section, rendered from the snapshot's
// plain values: what ended how, latency percentiles in all, per NAS and per
// server (worst first), and a histogram of the latencies.
#include <optional>
#include <string>
#include <vector>

#include "stats/snapshot.hpp"
#include "util/duration.hpp"

namespace vexlon::tui {

// Three significant digits: "0.41 ms", "41.2 ms", "412 ms", "4.12 s"; "-" for none.
std::string ShortLatency(std::optional<util::Duration> latency);

// The lines (markup) of one latency table: a column header, then one row per
// NAS (server). Names from packets are shown as written, cut to the column.
std::vector<std::string> LatencyTableLines(const std::vector<stats::LatencySummary>& rows, std::string_view what);

// A histogram bucket's label: "< 1 ms", "2-5 ms", "0.5-1 s", "≥ 30 s".
std::string BucketLabel(util::Duration from, util::Duration below);

// The histogram (markup): one bar a bucket, the longest 40 cells.
std::string RenderLatencyHistogram(const std::vector<stats::LatencyBucket>& buckets);

// The whole section (markup); "" before any transaction has ended.
std::string RenderTransactions(const stats::TransactionStats& stats);

}  // namespace vexlon::tui
