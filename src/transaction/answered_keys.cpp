#include "transaction/answered_keys.hpp"

#include <algorithm>

namespace vexlon::transaction {

AnsweredKeys::AnsweredKeys(int64_t keep_ns, size_t max_keys)
    : keep_ns_(keep_ns), max_keys_(std::max<size_t>(max_keys, 1)) {}

void AnsweredKeys::Drop(int64_t now_ns) {
  while (!ring_.Empty() && (ring_.Size() >= max_keys_ || now_ns - ring_.Front().answered_ns > keep_ns_)) {
    ring_.Pop();
    ++front_;
  }
}

int64_t AnsweredKeys::Get(const PairKey& key, uint64_t hash, int64_t now_ns) {
  // Sequence numbers wrap; differences from the front do not.
  const auto live = [&](uint32_t seq) { return seq - front_ < ring_.Size(); };
  // Index what came since the last lookup; rebuild once most of the index
  // is of entries gone.
  if (index_.Size() > 2 * ring_.Size() + 64) {
    index_.Clear();
    indexed_ = front_;
  }
  if (indexed_ - front_ > ring_.Size()) indexed_ = front_;  // what was not indexed yet went
  const auto end = static_cast<uint32_t>(front_ + ring_.Size());
  for (; indexed_ != end; ++indexed_) index_.Insert(ring_.At(indexed_ - front_).hash, indexed_);
  // The latest answer on the key.
  const uint64_t check = key.Check();
  bool found = false;
  uint32_t latest = 0;
  (void)index_.Find(hash, [&](uint32_t seq) {
    const bool same = live(seq) && ring_.At(seq - front_).hash == hash && ring_.At(seq - front_).check == check;
    if (same && (!found || seq - front_ > latest - front_)) {
      latest = seq;
      found = true;
    }
    return false;  // look at every one
  });
  if (!found) return -1;
  const Entry& entry = ring_.At(latest - front_);
  return now_ns - entry.answered_ns <= keep_ns_ ? entry.request : -1;
}

}  // namespace vexlon::transaction
