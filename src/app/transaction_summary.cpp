#include "app/transaction_summary.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "output/render.hpp"
#include "util/duration.hpp"

namespace vexlon::app {
namespace {

// The nearest-rank percentiles of values, for percents in rising order: the
// smallest value with at least p percent of the values at or below it. Each
// is put in its place without sorting the rest, and the next is looked for
// only above it: linear in the values where a sort of a run's million
// latencies was a good part of the summary's cost. values is not empty.
std::vector<util::Duration> NearestRanks(std::vector<util::Duration>& values, std::initializer_list<size_t> percents) {
  std::vector<util::Duration> ranked;
  auto from = values.begin();
  for (const size_t p : percents) {
    const size_t rank = std::max<size_t>(1, (values.size() * p + 99) / 100);
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    if (at >= from) {
      std::nth_element(from, at, values.end());
      from = at + 1;
    }
    ranked.push_back(*at);
  }
  return ranked;
}

}  // namespace

std::string TransactionSummary(const transaction::Tracker& tracker) {
  const transaction::TrackerCounts& c = tracker.Counts();
  if (c.Seen() == 0) return "";
  std::string line =
      fmt::format("Transactions: {} answered, {} unanswered, {} retransmissions, {} duplicate responses, {} unmatched",
                  c.answered, c.unanswered, c.retransmissions, c.duplicate_responses, c.unmatched);
  std::vector<util::Duration> latencies(tracker.Latencies().begin(), tracker.Latencies().end());
  if (!latencies.empty()) {
    const std::vector<util::Duration> ranked = NearestRanks(latencies, {50, 95, 99, 100});
    auto ms = [](util::Duration d) {
      std::string text;
      output::AppendMillis(text, d);
      return text;
    };
    line += fmt::format("; latency p50 {} ms, p95 {} ms, p99 {} ms, max {} ms", ms(ranked[0]), ms(ranked[1]),
                        ms(ranked[2]), ms(ranked[3]));
  }
  line += '\n';
  return line;
}

}  // namespace vexlon::app
