#pragma once
// The bounded hand-over of work from other threads to the interface thread, and
// the ticket a caller can wait on until its work has been applied.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "util/mutex.hpp"

namespace vexlon::ui {

class UpdateTicket {
 public:
  UpdateTicket() = default;
  // True once the work has run on the interface thread.
  bool Applied() const;
  // Waits until the work has run (true) or never will: the loop ended first or
  // the queue refused it (false). Also returns false, without waiting longer,
  // when stop is requested; the work may then still run later.
  bool Wait(std::stop_token stop = {}) const;

 private:
  friend class UpdateQueue;
  enum class Outcome : uint8_t { Pending, Applied, Dropped };
  struct State {
    util::Mutex mu;
    std::condition_variable_any done;
    Outcome outcome GUARDED_BY(mu) = Outcome::Pending;
  };
  explicit UpdateTicket(std::shared_ptr<State> state) : state_(std::move(state)) {}
  static void Settle(State& state, Outcome outcome);
  std::shared_ptr<State> state_;
};

class UpdateQueue {
 public:
  // One piece of work taken off the queue. Settles its ticket as dropped if it
  // is destroyed without having been run.
  class Update {
   public:
    Update(std::function<void()> fn, bool redraw, std::shared_ptr<UpdateTicket::State> state);
    Update(Update&&) noexcept = default;
    Update& operator=(Update&&) noexcept = default;
    ~Update();
    // Runs the work and settles its ticket as applied.
    void Run();
    bool Redraw() const { return redraw_; }

   private:
    std::function<void()> fn_;
    bool redraw_ = false;
    std::shared_ptr<UpdateTicket::State> state_;
  };

  // wake is called (from the pushing thread) after every push.
  UpdateQueue(size_t capacity, std::function<void()> wake);
  ~UpdateQueue();

  // Queues fn, waiting while `capacity` updates are pending unless may_block is
  // false (the interface thread itself must never wait on its own queue). A
  // closed queue, or a stop requested while waiting, refuses the work.
  UpdateTicket Push(std::function<void()> fn, bool redraw, std::stop_token stop, bool may_block) EXCLUDES(mu_);
  // Moves every pending update to out.
  void Take(std::vector<Update>& out) EXCLUDES(mu_);
  // Refuses all later work and drops what is pending, waking every waiter.
  void Close() EXCLUDES(mu_);
  // How many callers wait for room now (tests, diagnostics).
  int Waiting() EXCLUDES(mu_);

 private:
  const size_t capacity_;
  const std::function<void()> wake_;
  util::Mutex mu_;
  std::condition_variable_any room_;
  std::deque<Update> pending_ GUARDED_BY(mu_);
  int waiting_ GUARDED_BY(mu_) = 0;
  bool closed_ GUARDED_BY(mu_) = false;
};

}  // namespace vexlon::ui
