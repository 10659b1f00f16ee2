#pragma once
// A first-in first-out queue in one ring of values, grown by doubling, for a
// queue whose size has a small bound (the recent datagrams): a place is found
// with a mask, and a deque would allocate and free a block every few dozen
// values. A ring that grows is not filled in first (for values with nothing
// to construct), so no page is faulted in for room never used.
#include <cstddef>
#include <memory>
#include <utility>

namespace vexlon::transaction {

template <class T>
class RingQueue {
 public:
  bool Empty() const { return count_ == 0; }
  size_t Size() const { return count_; }
  T& Front() { return items_[head_]; }
  const T& Front() const { return items_[head_]; }
  // The i-th from the front.
  T& At(size_t i) { return items_[(head_ + i) & mask_]; }
  const T& At(size_t i) const { return items_[(head_ + i) & mask_]; }

  void Push(T item) {
    if (count_ == capacity_) Grow();
    items_[(head_ + count_) & mask_] = std::move(item);
    ++count_;
  }
  // The next place at the back, for the caller to fill in: nothing is built
  // apart and moved in (for an item holding a packet, a count taken, a
  // release of the place's old one, and that of the moved-from item). It
  // holds what it last held, or a default item.
  T& Emplace() {
    if (count_ == capacity_) Grow();
    return items_[(head_ + count_++) & mask_];
  }
  void Pop() {
    head_ = (head_ + 1) & mask_;
    --count_;
  }
  void Clear() {
    head_ = 0;
    count_ = 0;
  }

 private:
  void Grow() {
    const size_t capacity = capacity_ == 0 ? 64 : 2 * capacity_;
    auto bigger = std::make_unique_for_overwrite<T[]>(capacity);
    for (size_t i = 0; i < count_; ++i) bigger[i] = std::move(At(i));
    items_ = std::move(bigger);
    capacity_ = capacity;
    mask_ = capacity - 1;
    head_ = 0;
  }

  std::unique_ptr<T[]> items_;  // capacity_ long, a power of two
  size_t capacity_ = 0;
  size_t mask_ = 0;  // its length - 1, kept rather than worked out at every step
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace vexlon::transaction
