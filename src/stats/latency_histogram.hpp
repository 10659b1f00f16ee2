#pragma once
// Latencies counted in fixed buckets instead of kept one by one: a percentile
// is read by walking the counters, whatever the number of samples, so a page
// can show percentiles per NAS twice a second over a million transactions.
// The buckets are log-spaced, 25 to a decade (each 9.6% wider than the last),
// from 10 µs to 100 s, with one below and one above. A percentile is the
// largest latency seen in the bucket its sample fell in: a latency that did
// occur, exact when the samples there are alike, and otherwise less than 10%
// above the true one.
#include <array>
#include <cstdint>
#include <optional>

#include "util/duration.hpp"

namespace vexlon::stats {

class LatencyHistogram {
 public:
  static constexpr int kPerDecade = 25;
  static constexpr int kDecades = 7;  // 10 µs to 100 s
  static constexpr int kBuckets = kPerDecade * kDecades + 2;

  void Add(util::Duration latency);

  uint64_t Count() const { return count_; }
  std::optional<util::Duration> Max() const;
  // The latency of the sample of this rank (1 is the fastest) as the buckets
  // tell it; none when rank is 0 or above Count().
  std::optional<util::Duration> AtRank(uint64_t rank) const;
  // The latency under which this fraction (0 to 1) of the samples fall: the
  // sample of rank ⌈fraction × Count()⌉ (at least the first).
  std::optional<util::Duration> Percentile(double fraction) const;
  // The rank Percentile reads for fraction among count samples.
  static uint64_t RankOf(double fraction, uint64_t count);

 private:
  static int BucketOf(int64_t ns);

  std::array<uint64_t, kBuckets> counts_{};
  std::array<int64_t, kBuckets> largest_{};  // ns
  uint64_t count_ = 0;
  int64_t max_ns_ = 0;
  // The buckets in use, so a walk skips the empty ends.
  int lowest_ = kBuckets;
  int highest_ = -1;
};

}  // namespace vexlon::stats
