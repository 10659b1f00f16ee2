#pragma once
// A first-in first-out queue of values in blocks, for a queue that holds
// whatever a span of time brings (the keys answered in the last timeout): a
// deque allocates and frees a block every few dozen values; a ring grown by
// doubling touches twice the memory it ends up holding, and stops the packet
// path to copy all it holds at each growth. Here a block emptied at the front
// is kept and filled again at the back: once the queue has reached the most
// it holds, it touches no new memory. A place costs a shift and a load more
// to find than in a RingQueue.
//
// A block is not filled in when made (for values with nothing to construct),
// so no page is faulted in for room never used.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vexlon::transaction {

template <class T>
class BlockQueue {
 public:
  bool Empty() const { return count_ == 0; }
  size_t Size() const { return count_; }
  T& Front() { return blocks_.front()[head_]; }
  const T& Front() const { return blocks_.front()[head_]; }
  // The i-th from the front.
  T& At(size_t i) { return Place(head_ + i); }
  const T& At(size_t i) const { return const_cast<BlockQueue*>(this)->Place(head_ + i); }

  void Push(T item) { Emplace() = std::move(item); }
  // The next place at the back, for the caller to fill in: nothing is built
  // apart and moved in (for an item holding a packet, a count taken, a
  // release of the place's old one, and that of the moved-from item). It
  // holds what it last held, or a default item.
  T& Emplace() {
    const size_t at = head_ + count_;
    if ((at >> kShift) == blocks_.size()) AddBlock();
    ++count_;
    return Place(at);
  }
  void Pop() {
    --count_;
    if (++head_ == kPerBlock) {
      spare_.push_back(std::move(blocks_.front()));
      blocks_.erase(blocks_.begin());
      head_ = 0;
    }
  }
  void Clear() {
    for (auto& block : blocks_) spare_.push_back(std::move(block));
    blocks_.clear();
    head_ = 0;
    count_ = 0;
  }

 private:
  // Blocks of about 64 KB, a power of two of items, so that a place is found
  // with a shift and a mask.
  static constexpr size_t kPerBlock = std::bit_floor(std::max<size_t>(65536 / sizeof(T), 1));
  static constexpr int kShift = std::countr_zero(kPerBlock);

  T& Place(size_t at) { return blocks_[at >> kShift][at & (kPerBlock - 1)]; }
  void AddBlock() {
    if (spare_.empty()) {
      blocks_.push_back(std::make_unique_for_overwrite<T[]>(kPerBlock));
    } else {
      blocks_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
  }

  std::vector<std::unique_ptr<T[]>> blocks_;  // in order; the front is at head_ in the first
  std::vector<std::unique_ptr<T[]>> spare_;   // emptied, to be filled again
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace vexlon::transaction
