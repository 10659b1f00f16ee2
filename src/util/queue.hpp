#pragma once
// A bounded blocking queue between one producer and one consumer whose waits end
// early when a stop is requested. It is never closed: stopping is the only way out.
//
// A producer that found the queue full waits until the consumer has taken it
// down to half. Woken for the first free place, it would fill that place and
// sleep again at every burst the consumer takes: a system call on each side
// and a thread switched in and out per burst, all the time the consumer is the
// slower side, as it is when a capture file is read.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <optional>
#include <stop_token>
#include <vector>

#include "util/mutex.hpp"

namespace vexlon::util {

template <class T>
class BoundedQueue {
 public:
  explicit BoundedQueue(size_t capacity) : capacity_(capacity), resume_at_(capacity / 2) {}

  // Waits for room; false when stop was requested first (the item is not queued).
  bool Push(T item, std::stop_token stop) EXCLUDES(mu_) {
    bool wake = false;
    {
      MutexLock lock(mu_);
      if (items_.size() >= capacity_ && !WaitForRoom(lock, stop)) return false;
      items_.push_back(std::move(item));
      // Waking costs a system call: only when the consumer sleeps.
      wake = waiting_consumers_ > 0;
    }
    if (wake) not_empty_.notify_one();
    return true;
  }

  // Queues every item of `items` in order, waiting for room as needed; one lock
  // for as many as fit. False when stop was requested before all were queued
  // (those not queued stay in `items`, from the returned position on).
  bool PushAll(std::vector<T>& items, std::stop_token stop) EXCLUDES(mu_) {
    size_t next = 0;
    bool queued_all = true;
    bool wake = false;
    {
      MutexLock lock(mu_);
      while (next < items.size()) {
        if (items_.size() >= capacity_) {
          // Only the consumer makes room: it must be awake. The wait below
          // lets the lock go at once, so it is woken with the lock held.
          if (waiting_consumers_ > 0) not_empty_.notify_one();
          if (!WaitForRoom(lock, stop)) {
            queued_all = false;
            break;
          }
        }
        while (next < items.size() && items_.size() < capacity_) items_.push_back(std::move(items[next++]));
      }
      wake = waiting_consumers_ > 0;
    }
    if (wake) not_empty_.notify_one();
    if (!queued_all) {
      items.erase(items.begin(), items.begin() + static_cast<long>(next));
      return false;
    }
    items.clear();
    return true;
  }

  // Waits for an item; nullopt when stop was requested first. When an item and
  // the stop are both there, the stop wins.
  std::optional<T> Pop(std::stop_token stop) EXCLUDES(mu_) {
    std::optional<T> item;
    bool wake = false;
    {
      MutexLock lock(mu_);
      if (!WaitForItems(lock, stop)) return std::nullopt;
      item.emplace(TakeFront());
      wake = ProducerMayResume();
    }
    if (wake) not_full_.notify_one();
    return item;
  }

  // Waits for at least one item, then moves up to max items into out (which is
  // cleared first): one lock for a whole burst. False when stop was requested first.
  bool PopBatch(std::vector<T>& out, size_t max, std::stop_token stop) EXCLUDES(mu_) {
    out.clear();
    bool wake = false;
    {
      MutexLock lock(mu_);
      if (!WaitForItems(lock, stop)) return false;
      TakeUpTo(out, max);
      wake = ProducerMayResume();
    }
    if (wake) not_full_.notify_one();
    return true;
  }

  // The same, giving up at the deadline: false when it passed, or stop was
  // requested, with nothing taken.
  template <class Clock, class Duration>
  bool PopBatchUntil(std::vector<T>& out, size_t max, std::stop_token stop,
                     const std::chrono::time_point<Clock, Duration>& deadline) EXCLUDES(mu_) {
    out.clear();
    bool wake = false;
    {
      MutexLock lock(mu_);
      if (items_.empty()) {
        ++waiting_consumers_;
        const bool any = lock.WaitUntil(not_empty_, stop, deadline, [&] {
          mu_.AssertHeld();
          return !items_.empty();
        });
        --waiting_consumers_;
        if (!any || stop.stop_requested()) return false;
      }
      TakeUpTo(out, max);
      wake = ProducerMayResume();
    }
    if (wake) not_full_.notify_one();
    return true;
  }

  // Moves up to max queued items into out without waiting.
  void TryPopBatch(std::vector<T>& out, size_t max) EXCLUDES(mu_) {
    out.clear();
    bool wake = false;
    {
      MutexLock lock(mu_);
      if (items_.empty()) return;
      TakeUpTo(out, max);
      wake = ProducerMayResume();
    }
    if (wake) not_full_.notify_one();
  }

  std::optional<T> TryPop() EXCLUDES(mu_) {
    std::optional<T> item;
    bool wake = false;
    {
      MutexLock lock(mu_);
      if (items_.empty()) return std::nullopt;
      item.emplace(TakeFront());
      wake = ProducerMayResume();
    }
    if (wake) not_full_.notify_one();
    return item;
  }

  size_t Size() const EXCLUDES(mu_) {
    MutexLock lock(mu_);
    return items_.size();
  }
  size_t Capacity() const { return capacity_; }
  // How many producers wait for room, and consumers for items, now: for
  // whoever must see a side held up before it acts (tests, diagnostics).
  int WaitingProducers() const EXCLUDES(mu_) {
    MutexLock lock(mu_);
    return waiting_producers_;
  }
  int WaitingConsumers() const EXCLUDES(mu_) {
    MutexLock lock(mu_);
    return waiting_consumers_;
  }

 private:
  // A producer waiting for room goes on once the queue is down to half.
  bool ProducerMayResume() const REQUIRES(mu_) { return waiting_producers_ > 0 && items_.size() <= resume_at_; }

  // Waits until the queue is down to half; false when stop was requested first.
  bool WaitForRoom(MutexLock& lock, std::stop_token& stop) REQUIRES(mu_) {
    ++waiting_producers_;
    const bool room = lock.Wait(not_full_, stop, [&] {
      mu_.AssertHeld();
      return items_.size() <= resume_at_;
    });
    --waiting_producers_;
    return room;
  }

  // Waits until the queue holds an item; false when stop was requested first,
  // items or not.
  bool WaitForItems(MutexLock& lock, std::stop_token& stop) REQUIRES(mu_) {
    if (items_.empty()) {
      ++waiting_consumers_;
      const bool any = lock.Wait(not_empty_, stop, [&] {
        mu_.AssertHeld();
        return !items_.empty();
      });
      --waiting_consumers_;
      if (!any) return false;
    }
    return !stop.stop_requested();
  }

  T TakeFront() REQUIRES(mu_) {
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

  void TakeUpTo(std::vector<T>& out, size_t max) REQUIRES(mu_) {
    while (!items_.empty() && out.size() < max) out.push_back(TakeFront());
  }

  const size_t capacity_;
  const size_t resume_at_;
  mutable Mutex mu_;
  std::condition_variable_any not_full_;
  std::condition_variable_any not_empty_;
  std::deque<T> items_ GUARDED_BY(mu_);
  int waiting_producers_ GUARDED_BY(mu_) = 0;
  int waiting_consumers_ GUARDED_BY(mu_) = 0;
};

}  // namespace vexlon::util
