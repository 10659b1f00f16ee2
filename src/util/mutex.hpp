#pragma once
// Mutexes the thread-safety analysis can follow. libstdc++'s std::mutex carries
// no annotations, so these wrap it: Mutex with its scoped MutexLock, and
// SharedMutex with ReaderLock and WriterLock. A member a lock guards says so
// with GUARDED_BY; a function that needs a lock held says REQUIRES.
//
//   util::Mutex mu_;
//   int count_ GUARDED_BY(mu_) = 0;
//   void Bump() EXCLUDES(mu_) { util::MutexLock lock(mu_); ++count_; }
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <stop_token>

#include "util/thread_annotations.hpp"

namespace vexlon::util {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mu_.lock(); }
  void Unlock() RELEASE() { mu_.unlock(); }
  // Tells the analysis the caller holds the lock where it cannot see it (a
  // condition variable's predicate runs with the lock held).
  void AssertHeld() const ASSERT_CAPABILITY(this) {}

  // The standard spellings, for std::condition_variable_any.
  void lock() ACQUIRE() { mu_.lock(); }
  void unlock() RELEASE() { mu_.unlock(); }

 private:
  std::mutex mu_;
};

class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.Lock(); }
  ~MutexLock() RELEASE() { mu_.Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // Waits on cv until pred() holds or stop is requested; the lock is given up
  // while waiting. True when pred() holds.
  template <class Predicate>
  bool Wait(std::condition_variable_any& cv, std::stop_token stop, Predicate pred) {
    return cv.wait(mu_, std::move(stop), std::move(pred));
  }
  // The same with a deadline.
  template <class Clock, class Duration, class Predicate>
  bool WaitUntil(std::condition_variable_any& cv, std::stop_token stop,
                 const std::chrono::time_point<Clock, Duration>& deadline, Predicate pred) {
    return cv.wait_until(mu_, std::move(stop), deadline, std::move(pred));
  }

 private:
  Mutex& mu_;
};

class CAPABILITY("shared_mutex") SharedMutex {
 public:
  SharedMutex() = default;
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  void Lock() ACQUIRE() { mu_.lock(); }
  void Unlock() RELEASE() { mu_.unlock(); }
  void LockShared() ACQUIRE_SHARED() { mu_.lock_shared(); }
  void UnlockShared() RELEASE_SHARED() { mu_.unlock_shared(); }

 private:
  std::shared_mutex mu_;
};

class SCOPED_CAPABILITY ReaderLock {
 public:
  explicit ReaderLock(SharedMutex& mu) ACQUIRE_SHARED(mu) : mu_(mu) { mu_.LockShared(); }
  ~ReaderLock() RELEASE() { mu_.UnlockShared(); }
  ReaderLock(const ReaderLock&) = delete;
  ReaderLock& operator=(const ReaderLock&) = delete;

 private:
  SharedMutex& mu_;
};

class SCOPED_CAPABILITY WriterLock {
 public:
  explicit WriterLock(SharedMutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.Lock(); }
  ~WriterLock() RELEASE() { mu_.Unlock(); }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

 private:
  SharedMutex& mu_;
};

}  // namespace vexlon::util
