#pragma once
// The keys answered on lately, each with the request answered, so that a late
// copy of an answer is known as a duplicate response. Every answered
// transaction passes through here, but few answers are ever looked up (only
// those that pair with no open request): an answer is appended to a ring in
// the order answered, which costs no random access, and the ring is indexed
// only when a lookup comes, from where the index left off. Entries leave the
// ring after their time, or the oldest first past the most it may hold. A key
// is kept as its two hashes, 128 bits, half the room of the key itself.
#include <cstdint>

#include "transaction/block_queue.hpp"
#include "transaction/hash_index.hpp"
#include "transaction/pair_key.hpp"

namespace vexlon::transaction {

class AnsweredKeys {
 public:
  // keep_ns: how long after its answer a key is remembered. max_keys: how
  // many answers are remembered at most, the latest.
  AnsweredKeys(int64_t keep_ns, size_t max_keys);

  // Answers come in the order of their times. Inline: every answer comes here.
  void Put(const PairKey& key, uint64_t hash, int64_t request, int64_t answered_ns) {
    if (!ring_.Empty() && (ring_.Size() >= max_keys_ || answered_ns - ring_.Front().answered_ns > keep_ns_)) {
      Drop(answered_ns);
    }
    ring_.Push(Entry{hash, key.Check(), request, answered_ns});
  }
  // The request last answered on the key, when that was at most keep_ns
  // before now_ns; else -1.
  int64_t Get(const PairKey& key, uint64_t hash, int64_t now_ns);
  size_t Size() const { return ring_.Size(); }

 private:
  // Plain, so that the queue's blocks are made without writing the room they add.
  struct Entry {
    uint64_t hash;
    uint64_t check;
    int64_t request;
    int64_t answered_ns;
  };
  void Drop(int64_t now_ns);

  int64_t keep_ns_;
  size_t max_keys_;
  BlockQueue<Entry> ring_;
  uint32_t front_ = 0;    // the sequence number of the ring's front
  uint32_t indexed_ = 0;  // entries numbered below this are in index_
  HashIndex index_;       // sequence numbers, some of entries gone (a lookup checks)
};

}  // namespace vexlon::transaction
