#pragma once
// A first-in first-out queue in one growing ring of plain values: the tracker
// queues a deadline and more for every request, and a deque allocates and
// frees a block every few dozen of them.
#include <cstddef>
#include <utility>
#include <vector>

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

  void Push(const T& item) {
    if (count_ == items_.size()) Grow();
    items_[(head_ + count_) & mask_] = item;
    ++count_;
  }
  // Moved in: an item that holds a counted reference (a packet) is not
  // counted once more and let go again, two atomic operations.
  void Push(T&& item) {
    if (count_ == items_.size()) Grow();
    items_[(head_ + count_) & mask_] = std::move(item);
    ++count_;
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
    std::vector<T> bigger(items_.empty() ? 64 : 2 * items_.size());
    for (size_t i = 0; i < count_; ++i) bigger[i] = std::move(At(i));
    items_.swap(bigger);
    mask_ = items_.size() - 1;
    head_ = 0;
  }

  std::vector<T> items_;  // a power of two long
  size_t mask_ = 0;       // its length - 1, kept rather than worked out at every step
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace vexlon::transaction
