#pragma once
// Mutexes the thread-safety analysis can follow. libstdc++'s std::mutex carries
// no annotations, so these wrap it: Mutex with its scoped MutexLock, and
// SharedMutex with ReaderLock and WriterLock. A member a lock guards says so
// with GUARDED_BY; a function that needs a lock held says REQUIRES.
//
//   util::Mutex mu_;
//   int count_ GUARDED_BY(mu_) = 0;
//   void Bump() EXCLUDES(mu_) { util::MutexLock lock(mu_); ++count_; }
#include <pthread.h>

#include <condition_variable>
#include <mutex>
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
  // Who goes first when a writer waits while readers hold the lock. Readers
  // (the default): new readers still get in, so a reader may take the lock
  // again while it holds it. Writer: new readers wait behind the writer, so
  // a writer waits only for the readers already in, however many threads
  // read by turns; a thread must then never take it twice for reading.
  enum class Prefer { Readers, Writer };

  explicit SharedMutex(Prefer prefer = Prefer::Readers) {
    pthread_rwlockattr_t attr;
    pthread_rwlockattr_init(&attr);
    pthread_rwlockattr_setkind_np(&attr, prefer == Prefer::Writer ? PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP
                                                                  : PTHREAD_RWLOCK_PREFER_READER_NP);
    pthread_rwlock_init(&mu_, &attr);
    pthread_rwlockattr_destroy(&attr);
  }
  ~SharedMutex() { pthread_rwlock_destroy(&mu_); }
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  void Lock() ACQUIRE() { pthread_rwlock_wrlock(&mu_); }
  void Unlock() RELEASE() { pthread_rwlock_unlock(&mu_); }
  void LockShared() ACQUIRE_SHARED() { pthread_rwlock_rdlock(&mu_); }
  void UnlockShared() RELEASE_SHARED() { pthread_rwlock_unlock(&mu_); }

 private:
  pthread_rwlock_t mu_;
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
