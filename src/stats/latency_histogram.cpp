#include "stats/latency_histogram.hpp"

#include <algorithm>
#include <cmath>

namespace vexlon::stats {
namespace {

constexpr int64_t kLowestEdgeNs = 10000;  // 10 µs

// The upper edge of each bucket but the last, in nanoseconds.
struct Edges {
  std::array<int64_t, LatencyHistogram::kBuckets - 1> ns{};
  Edges() {
    for (int i = 0; i < LatencyHistogram::kBuckets - 1; ++i) {
      ns[static_cast<size_t>(i)] = std::llround(static_cast<double>(kLowestEdgeNs) *
                                                std::pow(10.0, static_cast<double>(i) / LatencyHistogram::kPerDecade));
    }
  }
};

const Edges& BucketEdges() {
  static const Edges kEdges;
  return kEdges;
}

}  // namespace

int LatencyHistogram::BucketOf(int64_t ns) {
  const auto& edges = BucketEdges().ns;
  if (ns <= kLowestEdgeNs) return 0;
  // The logarithm finds the bucket; the edges themselves settle a sample that
  // rounding put one bucket off.
  int i = static_cast<int>(std::ceil(kPerDecade * std::log10(static_cast<double>(ns) / kLowestEdgeNs)));
  i = std::clamp(i, 1, kBuckets - 1);
  while (i > 1 && ns <= edges[static_cast<size_t>(i - 1)]) --i;
  while (i < kBuckets - 1 && ns > edges[static_cast<size_t>(i)]) ++i;
  return i;
}

void LatencyHistogram::Add(util::Duration latency) {
  const int64_t ns = std::max<int64_t>(latency.count(), 0);
  const int i = BucketOf(ns);
  ++counts_[static_cast<size_t>(i)];
  largest_[static_cast<size_t>(i)] = std::max(largest_[static_cast<size_t>(i)], ns);
  ++count_;
  max_ns_ = std::max(max_ns_, ns);
  lowest_ = std::min(lowest_, i);
  highest_ = std::max(highest_, i);
}

std::optional<util::Duration> LatencyHistogram::Max() const {
  if (count_ == 0) return std::nullopt;
  return util::Duration(max_ns_);
}

std::optional<util::Duration> LatencyHistogram::AtRank(uint64_t rank) const {
  if (rank == 0 || rank > count_) return std::nullopt;
  uint64_t seen = 0;
  for (int i = lowest_; i <= highest_; ++i) {
    seen += counts_[static_cast<size_t>(i)];
    if (seen >= rank) return util::Duration(largest_[static_cast<size_t>(i)]);
  }
  return util::Duration(max_ns_);
}

uint64_t LatencyHistogram::RankOf(double fraction, uint64_t count) {
  // Less a hair, so that 0.95 of 100 samples, a product that lands a rounding
  // error above 95, is the 95th.
  const auto rank =
      static_cast<uint64_t>(std::ceil(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(count) - 1e-9));
  return std::max<uint64_t>(rank, 1);
}

std::optional<util::Duration> LatencyHistogram::Percentile(double fraction) const {
  return AtRank(RankOf(fraction, count_));
}

}  // namespace vexlon::stats
