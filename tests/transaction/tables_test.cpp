// The tracker's flat tables against plain reference containers: the index
// with entries sharing a slot and erased out of order, the queues across
// their growth, a key's open places, and the answered keys with their time
// and their cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "transaction/answered_keys.hpp"
#include "transaction/block_queue.hpp"
#include "transaction/hash_index.hpp"
#include "transaction/open_places.hpp"
#include "transaction/ring_queue.hpp"

namespace vexlon::transaction {
namespace {

// Every value stored under hash, as Find sees them.
std::set<uint32_t> AllUnder(const HashIndex& index, uint64_t hash) {
  std::set<uint32_t> seen;
  (void)index.Find(hash, [&](uint32_t value) {
    seen.insert(value);
    return false;
  });
  return seen;
}

TEST(HashIndex, AgreesWithAMultimapThroughInsertsAndErasesInAnyOrder) {
  // Few distinct hashes and a table that grows: long runs of neighbouring
  // slots, entries sharing a hash, and erases from their middle.
  std::mt19937 random(7);
  HashIndex index;
  std::multimap<uint64_t, uint32_t> reference;
  uint32_t next = 0;
  for (int step = 0; step < 20000; ++step) {
    const uint64_t hash = (uint64_t{random() % 97} << 32) | random() % 5;
    if (random() % 3 != 0 || reference.empty()) {
      index.Insert(hash, next);
      reference.emplace(hash, next++);
    } else {
      auto it = reference.begin();
      std::advance(it, static_cast<long>(random() % reference.size()));
      index.Erase(it->first, it->second);
      reference.erase(it);
    }
    if (step % 499 == 0) {
      for (uint64_t tag = 0; tag < 97; ++tag) {
        for (uint64_t low = 0; low < 5; ++low) {
          const uint64_t h = tag << 32 | low;
          std::set<uint32_t> want;
          for (auto [it, end] = reference.equal_range(h); it != end; ++it) want.insert(it->second);
          // Entries are told apart by the upper half of the hash; the caller's match does the rest.
          std::set<uint32_t> got;
          for (uint32_t v : AllUnder(index, h)) {
            for (auto [it, end] = reference.equal_range(h); it != end; ++it) {
              if (it->second == v) got.insert(v);
            }
          }
          ASSERT_EQ(got, want) << "step " << step;
        }
      }
    }
  }
  EXPECT_EQ(index.Size(), reference.size());
  index.Erase(uint64_t{1000} << 32, 12345);  // absent: nothing happens
  EXPECT_EQ(index.Size(), reference.size());
  index.Clear();
  EXPECT_EQ(index.Size(), 0u);
  EXPECT_TRUE(AllUnder(index, reference.begin()->first).empty());
}

// In order across growth, and across the blocks a block queue grows by and
// the blocks it empties and fills again.
template <class Queue>
void KeepsOrder() {
  Queue queue;
  int pushed = 0, popped = 0;
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < round * 1500; ++i) queue.Push(pushed++);
    for (int i = 0; i < round * 1400 && !queue.Empty(); ++i) {
      ASSERT_EQ(queue.Front(), popped++);
      queue.Pop();
    }
    for (size_t i = 0; i < queue.Size(); ++i) ASSERT_EQ(queue.At(i), popped + static_cast<int>(i));
  }
  EXPECT_EQ(queue.Size(), static_cast<size_t>(pushed - popped));
  queue.Clear();
  EXPECT_TRUE(queue.Empty());
  for (int i = 0; i < 40000; ++i) queue.Emplace() = i;
  for (int i = 0; i < 40000; ++i) ASSERT_EQ(queue.At(static_cast<size_t>(i)), i);
}

TEST(RingQueue, KeepsOrder) { KeepsOrder<RingQueue<int>>(); }
TEST(BlockQueue, KeepsOrder) { KeepsOrder<BlockQueue<int>>(); }

// From one to several and back, removed in any order, oldest first always;
// a place that is not there leaves them as they are.
TEST(OpenPlaces, KeepTheOrderTheyCameIn) {
  OpenPlaces places;
  std::vector<uint32_t> reference;
  std::mt19937 random(7);
  auto same = [&] {
    const std::span<const uint32_t> all = places.All();
    return std::vector<uint32_t>(all.begin(), all.end()) == reference && places.Size() == reference.size() &&
           places.Empty() == reference.empty();
  };
  for (int step = 0; step < 2000; ++step) {
    const uint32_t place = random() % 8;
    if (random() % 2 == 0 && std::find(reference.begin(), reference.end(), place) == reference.end()) {
      places.Add(place);
      reference.push_back(place);
    } else {
      places.Remove(place);
      reference.erase(std::remove(reference.begin(), reference.end(), place), reference.end());
    }
    ASSERT_TRUE(same()) << "step " << step;
  }
  places.Clear();
  reference.clear();
  EXPECT_TRUE(same());
  places.Add(3);
  places.Add(5);
  places.Remove(3);
  places.Add(4);
  EXPECT_EQ(std::vector<uint32_t>(places.All().begin(), places.All().end()), (std::vector<uint32_t>{5, 4}));
}

PairKey KeyN(uint64_t n) {
  PairKey key;
  key.client[0] = 0x0100000a;  // 10.0.0.1
  key.rest = n;
  return key;
}

// Times only go forward, as packet times do.
TEST(AnsweredKeys, TheLatestAnswerOnAKeyCountsForTheTimeAfterIt) {
  constexpr int64_t kKeep = 1000;
  AnsweredKeys answered(kKeep, 100);
  const PairKey a = KeyN(1), b = KeyN(2);
  EXPECT_EQ(answered.Get(a, a.Hash(), 0), -1) << "nothing answered yet";
  answered.Put(a, a.Hash(), 10, 100);
  answered.Put(b, b.Hash(), 11, 150);
  EXPECT_EQ(answered.Get(a, a.Hash(), 100 + kKeep), 10) << "at the end of its time";
  EXPECT_EQ(answered.Get(a, a.Hash(), 101 + kKeep), -1) << "past it";
  EXPECT_EQ(answered.Get(b, b.Hash(), 150 + kKeep), 11);
  answered.Put(a, a.Hash(), 20, 1200);  // answered again: the newer counts
  EXPECT_EQ(answered.Get(a, a.Hash(), 1300), 20);
  EXPECT_EQ(answered.Get(b, b.Hash(), 1300), -1);
  // Lookups between answers see the answers since.
  for (int64_t i = 0; i < 50; ++i) {
    const PairKey k = KeyN(100 + static_cast<uint64_t>(i));
    answered.Put(k, k.Hash(), 1000 + i, 1300 + i);
    ASSERT_EQ(answered.Get(k, k.Hash(), 1300 + i), 1000 + i);
  }
}

TEST(AnsweredKeys, PastTheCapTheOldestGo) {
  AnsweredKeys answered(1'000'000, 10);
  for (uint64_t i = 0; i < 30; ++i) {
    const PairKey k = KeyN(i);
    answered.Put(k, k.Hash(), static_cast<int64_t>(i), static_cast<int64_t>(i));
  }
  EXPECT_LE(answered.Size(), 10u);
  EXPECT_EQ(answered.Get(KeyN(29), KeyN(29).Hash(), 30), 29);
  EXPECT_EQ(answered.Get(KeyN(0), KeyN(0).Hash(), 30), -1);
}

}  // namespace
}  // namespace vexlon::transaction
