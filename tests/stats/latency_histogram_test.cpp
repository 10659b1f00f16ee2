// Percentiles read from bucket counters: a latency that occurred, never below
// the true value, less than 10% above it, and exact where the samples are alike.
#include "stats/latency_histogram.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vexlon::stats {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// RankOf is fraction × count rounded up, and at least 1: 0.95 × 21 = 19.95 gives 20, 0.99 × 7 =
// 6.93 gives 7, and 0.0 × 10 gives 1.
TEST(LatencyHistogram, RanksAreTheNearestRank) {
  const struct {
    double fraction;
    uint64_t count;
    uint64_t rank;
  } cases[] = {
      {0.95, 100, 95}, {0.99, 100, 99}, {0.5, 100, 50}, {0.95, 20, 19}, {0.95, 21, 20},
      {0.5, 1, 1},     {0.99, 7, 7},    {0.0, 10, 1},   {1.0, 10, 10},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LatencyHistogram::RankOf(c.fraction, c.count), c.rank) << c.fraction << " of " << c.count;
}

TEST(LatencyHistogram, EmptyHasNoPercentiles) {
  LatencyHistogram h;
  EXPECT_EQ(h.Count(), 0u);
  EXPECT_FALSE(h.Percentile(0.5));
  EXPECT_FALSE(h.Max());
  h.Add(milliseconds(3));
  // Ranks run from 1 to Count(): with one sample, neither rank 0 nor rank 2 gives a value.
  EXPECT_FALSE(h.AtRank(0));
  EXPECT_FALSE(h.AtRank(2));
}

TEST(LatencyHistogram, AlikeSamplesGiveTheirValueExactly) {
  LatencyHistogram mixed;
  for (int i = 0; i < 94; ++i) mixed.Add(milliseconds(20));
  for (int i = 0; i < 6; ++i) mixed.Add(milliseconds(400));
  EXPECT_EQ(mixed.Percentile(0.5), milliseconds(20));
  EXPECT_EQ(mixed.Percentile(0.94), milliseconds(20));
  // Rank 94 of 100 is still the last 20 ms sample; rank 95 is the first 400 ms one.
  EXPECT_EQ(mixed.Percentile(0.95), milliseconds(400));

  for (const util::Duration d :
       {util::Duration(microseconds(3)), util::Duration(microseconds(250)), util::Duration(milliseconds(12)),
        util::Duration(milliseconds(1234)), util::Duration(seconds(500))}) {
    LatencyHistogram h;
    for (int i = 0; i < 10; ++i) h.Add(d);
    EXPECT_EQ(h.Percentile(0.5), d) << d.count();
    EXPECT_EQ(h.Percentile(0.99), d) << d.count();
    EXPECT_EQ(h.Max(), d) << d.count();
  }
}

// 1 ms, 2 ms ... 1000 ms: each percentile from its bucket is one of the
// samples, between the true one and 10% above it.
TEST(LatencyHistogram, PercentilesAreAtMostTenPercentHigh) {
  LatencyHistogram h;
  for (int ms = 1000; ms >= 1; --ms) h.Add(milliseconds(ms));
  EXPECT_EQ(h.Count(), 1000u);
  EXPECT_EQ(h.Max(), milliseconds(1000));
  for (int rank = 1; rank <= 1000; ++rank) {
    const auto got = h.AtRank(static_cast<uint64_t>(rank));
    ASSERT_TRUE(got);
    const auto truth = std::chrono::duration_cast<util::Duration>(milliseconds(rank));
    EXPECT_GE(*got, truth) << "rank " << rank;
    // Integer bound 10% above the truth: rank 1, at 1,000,000 ns, must stay below 1,100,000 ns.
    EXPECT_LT(got->count(), truth.count() * 11 / 10) << "rank " << rank;
    // Every sample is a whole number of milliseconds, so a result equal to a sample is a multiple
    // of 1,000,000 ns.
    EXPECT_EQ(got->count() % 1000000, 0) << "rank " << rank << " gave " << got->count() << " ns, no sample";
  }
  // Percentile(1.0) is rank 1000 of 1000.
  EXPECT_EQ(h.Percentile(1.0), milliseconds(1000)) << "the top rank is the maximum";
}

}  // namespace
}  // namespace vexlon::stats
