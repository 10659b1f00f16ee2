#pragma once
// A bounded blocking queue between one producer and one consumer whose waits end
// early when a stop is requested. It is never closed: stopping is the only way out.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace vexlon::util {

template <class T>
class BoundedQueue {
 public:
  explicit BoundedQueue(size_t capacity) : capacity_(capacity) {}

  // Waits for room; false when stop was requested first (the item is not queued).
  bool Push(T item, std::stop_token stop) {
    std::unique_lock lock(mu_);
    if (items_.size() >= capacity_) {
      ++waiting_producers_;
      bool room = not_full_.wait(lock, stop, [&] { return items_.size() < capacity_; });
      --waiting_producers_;
      if (!room) return false;
    }
    items_.push_back(std::move(item));
    // Waking costs a system call: only when the consumer sleeps.
    const bool wake = waiting_consumers_ > 0;
    lock.unlock();
    if (wake) not_empty_.notify_one();
    return true;
  }

  // Queues every item of `items` in order, waiting for room as needed; one lock
  // for as many as fit. False when stop was requested before all were queued
  // (those not queued stay in `items`, from the returned position on).
  bool PushAll(std::vector<T>& items, std::stop_token stop) {
    size_t next = 0;
    std::unique_lock lock(mu_);
    while (next < items.size()) {
      if (items_.size() >= capacity_) {
        WakeConsumer(lock);
        ++waiting_producers_;
        bool room = not_full_.wait(lock, stop, [&] { return items_.size() < capacity_; });
        --waiting_producers_;
        if (!room) {
          items.erase(items.begin(), items.begin() + static_cast<long>(next));
          return false;
        }
      }
      while (next < items.size() && items_.size() < capacity_) items_.push_back(std::move(items[next++]));
    }
    items.clear();
    WakeConsumer(lock);
    return true;
  }

  // Waits for an item; nullopt when stop was requested first. When an item and
  // the stop are both there, the stop wins.
  std::optional<T> Pop(std::stop_token stop) {
    std::unique_lock lock(mu_);
    if (!WaitForItems(lock, stop)) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    ReleaseProducer(lock);
    return item;
  }

  // Waits for at least one item, then moves up to max items into out (which is
  // cleared first): one lock for a whole burst. False when stop was requested first.
  bool PopBatch(std::vector<T>& out, size_t max, std::stop_token stop) {
    out.clear();
    std::unique_lock lock(mu_);
    if (!WaitForItems(lock, stop)) return false;
    TakeUpTo(out, max);
    ReleaseProducer(lock);
    return true;
  }

  // Moves up to max queued items into out without waiting.
  void TryPopBatch(std::vector<T>& out, size_t max) {
    out.clear();
    std::unique_lock lock(mu_);
    if (items_.empty()) return;
    TakeUpTo(out, max);
    ReleaseProducer(lock);
  }

  std::optional<T> TryPop() {
    std::unique_lock lock(mu_);
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    ReleaseProducer(lock);
    return item;
  }

  size_t Size() const {
    std::lock_guard lock(mu_);
    return items_.size();
  }
  size_t Capacity() const { return capacity_; }
  // How many producers wait for room, and consumers for items, now: for
  // whoever must see a side held up before it acts (tests, diagnostics).
  int WaitingProducers() const {
    std::lock_guard lock(mu_);
    return waiting_producers_;
  }
  int WaitingConsumers() const {
    std::lock_guard lock(mu_);
    return waiting_consumers_;
  }

 private:
  bool WaitForItems(std::unique_lock<std::mutex>& lock, std::stop_token& stop) {
    if (items_.empty()) {
      ++waiting_consumers_;
      bool any = not_empty_.wait(lock, stop, [&] { return !items_.empty(); });
      --waiting_consumers_;
      if (!any) return false;
    }
    return !stop.stop_requested();
  }

  void TakeUpTo(std::vector<T>& out, size_t max) {
    while (!items_.empty() && out.size() < max) {
      out.push_back(std::move(items_.front()));
      items_.pop_front();
    }
  }

  // Wakes a sleeping consumer; the lock is held again on return.
  void WakeConsumer(std::unique_lock<std::mutex>& lock) {
    if (waiting_consumers_ == 0) return;
    lock.unlock();
    not_empty_.notify_one();
    lock.lock();
  }

  void ReleaseProducer(std::unique_lock<std::mutex>& lock) {
    const bool wake = waiting_producers_ > 0;
    lock.unlock();
    if (wake) not_full_.notify_one();
  }

  const size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable_any not_full_;
  std::condition_variable_any not_empty_;
  std::deque<T> items_;
  int waiting_producers_ = 0;
  int waiting_consumers_ = 0;
};

}  // namespace vexlon::util
