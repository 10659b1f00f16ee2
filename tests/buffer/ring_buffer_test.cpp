#include "buffer/ring_buffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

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

// A numbered packet that carries `payload` bytes of Raw, so its size is chosen.
radius::PacketRef Sized(int64_t n, size_t payload) {
  radius::PacketBuilder b;
  b.SetCode(1);
  b.SetTimestamp(util::Timestamp::UTC(n));
  std::vector<uint8_t> raw(payload, 0);
  b.SetRaw(raw);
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
      {4, 3, {0, 1, 2}}, {4, 4, {0, 1, 2, 3}}, {4, 5, {1, 2, 3, 4}}, {4, 11, {7, 8, 9, 10}}, {1, 3, {2}},
  };
  for (const auto& c : cases) {
    RingBuffer ring(c.capacity);
    for (int64_t i = 0; i < c.added; ++i) EXPECT_EQ(ring.Add(Numbered(i)), i);
    EXPECT_EQ(Walk(ring), c.want) << c.capacity << "/" << c.added;
    EXPECT_EQ(ring.Count(), c.added);
    EXPECT_EQ(ring.Len(), c.want.size());

    // The same packets in bursts of three, as the interface's consumer adds
    // them: the same numbers, the same packets kept.
    RingBuffer bursts(c.capacity);
    for (int64_t i = 0; i < c.added; i += 3) {
      std::vector<PacketRef> burst;
      for (int64_t j = i; j < std::min(i + 3, c.added); ++j) burst.push_back(Numbered(j));
      EXPECT_EQ(bursts.AddAll(burst), i);
    }
    EXPECT_EQ(Walk(bursts), c.want) << "in bursts, " << c.capacity << "/" << c.added;
    EXPECT_EQ(bursts.Count(), c.added);
    EXPECT_EQ(bursts.Len(), c.want.size());

    // Moved in, as the headless consumer does once a burst went out: the
    // same again, the burst left holding nothing, so what the store drops
    // is freed there and then.
    RingBuffer moved(c.capacity);
    for (int64_t i = 0; i < c.added; i += 3) {
      std::vector<PacketRef> burst;
      for (int64_t j = i; j < std::min(i + 3, c.added); ++j) burst.push_back(Numbered(j));
      const PacketRef watched = burst.front();
      EXPECT_EQ(moved.MoveIn(burst), i);
      for (const PacketRef& left : burst) EXPECT_FALSE(left) << "moved in, " << i;
      // Held by the store, unless it dropped it already, and by watched.
      const int64_t first_kept = std::max<int64_t>(0, std::min(i + 3, c.added) - static_cast<int64_t>(c.capacity));
      EXPECT_EQ(watched.UseCount(), i >= first_kept ? 2u : 1u) << "moved in, " << i;
    }
    EXPECT_EQ(Walk(moved), c.want) << "moved in, " << c.capacity << "/" << c.added;
    EXPECT_EQ(moved.Count(), c.added);
  }
}

TEST(RingBuffer, VisitorReturningFalseStopsAtOnce) {
  RingBuffer ring(8);
  for (int i = 0; i < 5; ++i) ring.Add(Numbered(i));
  EXPECT_EQ(Walk(ring, 1), std::vector<int64_t>{0});
  EXPECT_EQ(Walk(ring, 3), (std::vector<int64_t>{0, 1, 2}));
}

// A walk between two numbers visits the held packets in that range only, and
// is told of each some packets before visiting it (never of one it will not
// visit), so that it can ask for what it will read.
TEST(RingBuffer, WalksBetweenTwoNumbersAndLooksAhead) {
  RingBuffer ring(16);
  for (int64_t i = 0; i < 40; ++i) ring.Add(Numbered(i));  // holds 24 to 39
  struct Case {
    int64_t first, end;
    std::vector<int64_t> want;
  } cases[] = {
      {30, 33, {30, 31, 32}}, {0, 26, {24, 25}}, {38, 1000, {38, 39}}, {35, 35, {}}, {0, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<int64_t> visited;
    std::vector<int64_t> told;
    const int64_t ended = ring.ForEachBetween(
        c.first, c.end,
        [&](int64_t number, const PacketRef& p) {
          EXPECT_EQ(p->Time().UnixNanos(), number);
          visited.push_back(number);
          return true;
        },
        [&](const radius::Packet& p) {
          EXPECT_EQ(std::find(visited.begin(), visited.end(), p.Time().UnixNanos()), visited.end())
              << "told of a packet already visited";
          told.push_back(p.Time().UnixNanos());
        });
    EXPECT_EQ(visited, c.want) << c.first << ".." << c.end;
    EXPECT_EQ(ended, std::min<int64_t>(c.end, 40));
    for (const int64_t t : told) EXPECT_NE(std::find(visited.begin(), visited.end(), t), visited.end()) << t;
  }
  // By number: only what is held.
  EXPECT_FALSE(ring.Get(23)) << "dropped";
  EXPECT_EQ(ring.Get(24)->Time().UnixNanos(), 24);
  EXPECT_EQ(ring.Get(39)->Time().UnixNanos(), 39);
  EXPECT_FALSE(ring.Get(40)) << "not added yet";
  EXPECT_FALSE(ring.Get(-1));
  EXPECT_EQ(ring.Oldest(), 24);
  // Long enough that most packets are told of ahead.
  RingBuffer big(2000);
  for (int64_t i = 0; i < 1000; ++i) big.Add(Numbered(i));
  size_t told = 0;
  big.ForEachBetween(
      0, 1000, [](int64_t, const PacketRef&) { return true; }, [&](const radius::Packet&) { ++told; });
  EXPECT_GE(told, 990u);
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

// The budget counts what the allocator really handed out, which is never less
// than the packet asked for.
TEST(RingBuffer, APacketCostsAtLeastItsAllocation) {
  constexpr size_t kPayloads[] = {0, 1, 7, 100, 253, 1000, 4000};
  for (const size_t payload : kPayloads) {
    const auto p = Sized(0, payload);
    EXPECT_GE(StoredBytes(*p), p->AllocationSize() + sizeof(size_t)) << payload;
  }
}

TEST(RingBuffer, ByteBudgetDropsTheOldest) {
  const size_t cost = StoredBytes(*Sized(0, 1000));
  struct Case {
    const char* name;
    size_t budget;  // in packets of `cost` bytes
    std::vector<size_t> payloads;
    std::vector<int64_t> want;
  } cases[] = {
      {"within budget", 4, {1000, 1000, 1000}, {0, 1, 2}},
      {"exactly full", 3, {1000, 1000, 1000}, {0, 1, 2}},
      {"one over", 3, {1000, 1000, 1000, 1000}, {1, 2, 3}},
      {"a large packet drops several", 4, {1000, 1000, 1000, 1000, 2 * 1000 + cost}, {3, 4}},
      {"a packet larger than the budget is still kept", 2, {1000, 1000, 10 * cost}, {2}},
  };
  for (const auto& c : cases) {
    RingBuffer ring(100, c.budget * cost);
    for (size_t i = 0; i < c.payloads.size(); ++i) ring.Add(Sized(static_cast<int64_t>(i), c.payloads[i]));
    EXPECT_EQ(Walk(ring), c.want) << c.name;
    // All in one burst: the budget holds within it.
    RingBuffer burst_ring(100, c.budget * cost);
    std::vector<PacketRef> burst;
    for (size_t i = 0; i < c.payloads.size(); ++i) burst.push_back(Sized(static_cast<int64_t>(i), c.payloads[i]));
    burst_ring.AddAll(burst);
    EXPECT_EQ(Walk(burst_ring), c.want) << "in one burst, " << c.name;
    EXPECT_EQ(burst_ring.Bytes(), ring.Bytes()) << c.name;
    EXPECT_EQ(ring.Len(), c.want.size()) << c.name;
    EXPECT_EQ(ring.Count(), static_cast<int64_t>(c.payloads.size())) << c.name;
    if (c.want.size() > 1) {
      EXPECT_LE(ring.Bytes(), ring.ByteBudget()) << c.name;
    }
  }
}

TEST(RingBuffer, BytesFollowWhatIsHeld) {
  RingBuffer ring(3, kDefaultByteBudget);
  std::vector<PacketRef> added;
  for (int i = 0; i < 7; ++i) {
    added.push_back(Sized(i, 100 * static_cast<size_t>(i)));
    ring.Add(added.back());
    size_t want = 0;
    for (size_t k = added.size() > 3 ? added.size() - 3 : 0; k < added.size(); ++k) want += StoredBytes(*added[k]);
    EXPECT_EQ(ring.Bytes(), want) << i;
  }
  // Dropped packets are released, not just forgotten.
  EXPECT_EQ(added[0].UseCount(), 1u);
  EXPECT_EQ(added[6].UseCount(), 2u);
}

TEST(RingBuffer, AmplifyingTrafficStaysWithinTheBudget) {
  // Packets of every size from tiny to the largest a datagram decodes to.
  const size_t budget = size_t{8} << 20;
  RingBuffer ring(kDefaultCapacity, budget);
  for (int64_t i = 0; i < 20000; ++i) {
    ring.Add(Sized(i, static_cast<size_t>((i * 7919) % 70000)));
    ASSERT_LE(ring.Bytes(), budget) << i;
  }
  size_t held = 0;
  ring.ForEach([&](size_t, const PacketRef& p) {
    held += StoredBytes(*p);
    return true;
  });
  EXPECT_EQ(held, ring.Bytes());
  EXPECT_GT(held, budget - 80000);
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

    // By number, every packet is visited under its own number, in order:
    // one the writer drops during the walk is left out, never shown in its
    // successor's slot.
    int64_t last = -1;
    const int64_t ended = ring.ForEachSince(head_before - 500, [&](int64_t number, const PacketRef& p) {
      EXPECT_EQ(number, p->Time().UnixNanos()) << "a packet visited under another's number";
      EXPECT_GT(number, last);
      EXPECT_GE(number, head_before - 500);
      last = number;
      return true;
    });
    EXPECT_GT(ended, last);
  }
  writer.join();
  auto final_walk = Walk(ring);
  ASSERT_EQ(final_walk.size(), 1000u);
  EXPECT_EQ(final_walk.front(), 199000);
}

}  // namespace
}  // namespace vexlon::buffer
