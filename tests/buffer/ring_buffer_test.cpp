#include "buffer/ring_buffer.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "radius/packet_builder.hpp"

namespace vexlon::buffer {
namespace {

// Packets numbered through their timestamp, so a walk can check arrival order.
radius::PacketRef Numbered(int64_t n) {
  radius::PacketBuilder b;
  b.SetCode(1);
  b.SetTimestamp(util::Timestamp::UTC(n));
  return b.Build();
}

std::vector<int64_t> Walk(const RingBuffer& ring, size_t stop_after = SIZE_MAX) {
  std::vector<int64_t> seen;
  ring.ForEach([&](size_t pos, const PacketRef& p) {
    EXPECT_EQ(pos, seen.size());
    seen.push_back(p->Time().UnixNanos());
    return seen.size() < stop_after;
  });
  return seen;
}

TEST(RingBuffer, EmptyStoreVisitsNothing) {
  RingBuffer ring(4);
  EXPECT_TRUE(Walk(ring).empty());
  EXPECT_EQ(ring.Count(), 0);
  EXPECT_EQ(ring.Len(), 0u);
}

TEST(RingBuffer, KeepsTheNewestInArrivalOrder) {
  struct Case {
    size_t capacity;
    int64_t added;
    std::vector<int64_t> want;
  } cases[] = {
      {4, 3, {0, 1, 2}},
      {4, 4, {0, 1, 2, 3}},
      {4, 5, {1, 2, 3, 4}},
      {4, 11, {7, 8, 9, 10}},
      {1, 3, {2}},
  };
  for (const auto& c : cases) {
    RingBuffer ring(c.capacity);
    for (int64_t i = 0; i < c.added; ++i) ring.Add(Numbered(i));
    EXPECT_EQ(Walk(ring), c.want) << c.capacity << "/" << c.added;
    EXPECT_EQ(ring.Count(), c.added);
    EXPECT_EQ(ring.Len(), c.want.size());
  }
}

TEST(RingBuffer, VisitorReturningFalseStopsAtOnce) {
  RingBuffer ring(8);
  for (int i = 0; i < 5; ++i) ring.Add(Numbered(i));
  EXPECT_EQ(Walk(ring, 1), std::vector<int64_t>{0});
  EXPECT_EQ(Walk(ring, 3), (std::vector<int64_t>{0, 1, 2}));
}

TEST(RingBuffer, MillionAndOnePacketsDropTheFirst) {
  RingBuffer ring(kDefaultCapacity);
  const int64_t total = static_cast<int64_t>(kDefaultCapacity) + 1;
  for (int64_t i = 0; i < total; ++i) ring.Add(Numbered(i));
  int64_t expected = 1;
  size_t visited = 0;
  ring.ForEach([&](size_t pos, const PacketRef& p) {
    if (pos != visited || p->Time().UnixNanos() != expected) return false;
    ++expected;
    ++visited;
    return true;
  });
  EXPECT_EQ(visited, kDefaultCapacity);
  EXPECT_EQ(expected, total);
}

TEST(RingBuffer, OverwrittenPacketsAreReleased) {
  RingBuffer ring(2);
  PacketRef first = Numbered(0);
  ring.Add(first);
  EXPECT_EQ(first.UseCount(), 2u);
  ring.Add(Numbered(1));
  ring.Add(Numbered(2));
  EXPECT_EQ(first.UseCount(), 1u);
}

TEST(RingBuffer, WalksWhileOneThreadAdds) {
  RingBuffer ring(1000);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int64_t i = 0; i < 200000; ++i) ring.Add(Numbered(i));
    done = true;
  });
  int walks = 0;
  const int64_t cap = 1000;
  while (!done || walks < 3) {
    const int64_t head_before = ring.Count();
    auto seen = Walk(ring);
    const int64_t head_after = ring.Count();
    ++walks;
    EXPECT_LE(seen.size(), 1000u);
    // A slot that the writer touches during the walk may show the packet
    // replacing it or the one being replaced, so values need not increase; but
    // the walk visits slots in order, once round the ring at most, and every
    // packet it shows was in the store around the walk.
    int64_t travelled = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
      ASSERT_GE(seen[i], head_before - 2 * cap);
      ASSERT_LT(seen[i], head_after);
      if (i == 0) continue;
      const int64_t step = ((seen[i] - seen[i - 1]) % cap + cap) % cap;
      ASSERT_GE(step, 1) << seen[i - 1] << " then " << seen[i];
      travelled += step;
    }
    EXPECT_LT(travelled, cap);
  }
  writer.join();
  auto final_walk = Walk(ring);
  ASSERT_EQ(final_walk.size(), 1000u);
  EXPECT_EQ(final_walk.front(), 199000);
}

}  // namespace
}  // namespace vexlon::buffer
