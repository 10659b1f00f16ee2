/*
 * Hands closures from other threads to the interface thread through a bounded queue, with a shared
 * State for each closure so the pusher can learn its outcome. Push adds work, possibly waiting for
 * room. Take moves all of it out, and each Update either runs and settles as Applied, or is
 * destroyed unrun and settles as Dropped. mu_ guards the queue, and each State's own mutex guards
 * its outcome. Settle changes only a Pending outcome, so every ticket settles once.
 */
#include "ui/update_queue.hpp"

namespace vexlon::ui {

bool UpdateTicket::Applied() const {
  // A default-constructed ticket has no state and is never applied.
  if (!state_) return false;
  State& state = *state_;
  util::MutexLock lock(state.mu);
  return state.outcome == Outcome::Applied;
}

bool UpdateTicket::Wait(std::stop_token stop) const {
  if (!state_) return false;
  State& state = *state_;
  util::MutexLock lock(state.mu);
  // This also returns when stop is requested, and the outcome can then still be Pending.
  lock.Wait(state.done, stop, [&] {
    state.mu.AssertHeld();
    return state.outcome != Outcome::Pending;
  });
  return state.outcome == Outcome::Applied;
}

void UpdateTicket::Settle(State& state, Outcome outcome) {
  {
    util::MutexLock lock(state.mu);
    // Only the first settlement counts: after Applied, a later Dropped changes nothing.
    if (state.outcome != Outcome::Pending) return;
    state.outcome = outcome;
  }
  state.done.notify_all();
}

UpdateQueue::Update::Update(std::function<void()> fn, bool redraw, std::shared_ptr<UpdateTicket::State> state)
    : fn_(std::move(fn)), redraw_(redraw), state_(std::move(state)) {}

UpdateQueue::Update::~Update() {
  // A moved-from Update holds a null state_, so moving Updates around does not settle them.
  if (state_) UpdateTicket::Settle(*state_, UpdateTicket::Outcome::Dropped);
}

void UpdateQueue::Update::Run() {
  if (fn_) fn_();
  // Taking state_ out means the destructor will not settle the ticket again; if fn throws, state_
  // stays set and the destructor settles it as Dropped.
  auto state = std::move(state_);
  if (state) UpdateTicket::Settle(*state, UpdateTicket::Outcome::Applied);
}

UpdateQueue::UpdateQueue(size_t capacity, std::function<void()> wake) : capacity_(capacity), wake_(std::move(wake)) {}

UpdateQueue::~UpdateQueue() { Close(); }

UpdateTicket UpdateQueue::Push(std::function<void()> fn, bool redraw, std::stop_token stop, bool may_block) {
  auto state = std::make_shared<UpdateTicket::State>();
  bool refused = false;
  {
    util::MutexLock lock(mu_);
    if (may_block) {
      // Counted only while blocked, for Waiting().
      ++waiting_;
      lock.Wait(room_, stop, [&] {
        mu_.AssertHeld();
        return closed_ || pending_.size() < capacity_;
      });
      --waiting_;
    }
    // A stop requested before the call refuses the work even when it does not block.
    refused = closed_ || stop.stop_requested();
    if (!refused) pending_.emplace_back(std::move(fn), redraw, state);
  }
  if (refused) {
    // Settled outside mu_, so ticket waiters never run while the queue lock is held.
    UpdateTicket::Settle(*state, UpdateTicket::Outcome::Dropped);
  } else if (wake_) {
    // wake runs only for accepted work, after the lock is released.
    wake_();
  }
  return UpdateTicket(state);
}

void UpdateQueue::Take(std::vector<Update>& out) {
  {
    util::MutexLock lock(mu_);
    // The moved-from entries have a null state, so clearing them settles nothing.
    for (auto& u : pending_) out.push_back(std::move(u));
    pending_.clear();
  }
  // The queue is now empty, so every blocked pusher may find room.
  room_.notify_all();
}

void UpdateQueue::Close() {
  std::deque<Update> dropped;
  {
    util::MutexLock lock(mu_);
    closed_ = true;
    // Swapping moves the pending Updates out, so they are destroyed, and their tickets settled as
    // Dropped, after the lock is released.
    dropped.swap(pending_);
  }
  room_.notify_all();
  // dropped settles its tickets as it goes out of scope, outside the lock.
}

int UpdateQueue::Waiting() {
  util::MutexLock lock(mu_);
  return waiting_;
}

}  // namespace vexlon::ui
