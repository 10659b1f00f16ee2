#include "feed/feed.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "filter/narrowing.hpp"
#include "util/time.hpp"

namespace vexlon::feed {
namespace {

// Packets taken from the queue under one lock, and listed under one hold of the
// list's lock.
constexpr size_t kBurst = 256;
// How many packets ahead the headless path asks for a packet's lines (and
// twice as many for its first line, which says how long it is).
constexpr size_t kPrefetchAhead = 4;
// How long the feed waits for packets before it moves a live clock on.
constexpr auto kClockTick = std::chrono::seconds(1);
// A walk looks for a newer filter change this often.
constexpr size_t kCancelCheck = 4096;
// What arrived during a walk is walked again off the lock until at most this
// many packets are left; those are listed under the lock with the swap.
constexpr int64_t kCatchUpUnderLock = 2048;
constexpr int kCatchUpRounds = 8;
// A narrowing filter matches the listed packets again, not the store, when
// they are at most this share of it (1/kNarrowShare); a list nearly as long
// as the store is walked faster in parts on every processor.
constexpr size_t kNarrowShare = 2;
// How far the worker's scheduling priority is below the other threads'.
constexpr int kWorkerNice = 10;
// The most threads one walk of the whole store is split across.
constexpr size_t kMaxWalkThreads = 4;

}  // namespace

Feed::Feed(buffer::RingBuffer& ring, FeedOptions options)
    : ring_(ring),
      options_(std::move(options)),
      correlator_(options_.max_sessions),
      list_filter_(options_.filter),
      wanted_filter_(options_.filter) {
  numbers_.reserve(kBurst);
  facts_.reserve(kBurst);
  if (options_.track) {
    transaction::TrackerOptions tracking = options_.tracking;
    // The list is as long as the store: the facts of every stored packet are kept.
    if (options_.keep_list) tracking.facts_capacity = ring.Capacity();
    tracker_ = std::make_unique<transaction::Tracker>(tracking);
  }
  if (options_.keep_list) worker_ = std::jthread([this](std::stop_token stop) { WorkerLoop(std::move(stop)); });
}

Feed::~Feed() {
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
}

util::Status Feed::Run(std::stop_token stop, capture::PacketQueue& queue, std::stop_token source_done,
                       const Hooks& hooks) {
  std::vector<radius::PacketRef> burst;
  burst.reserve(kBurst);
  // The wait for packets also ends when the source finishes, so that the loop
  // can take what is queued and end.
  std::stop_source wait_over;
  std::stop_callback on_stop(stop, [&wait_over] { wait_over.request_stop(); });
  std::stop_callback on_done(source_done, [&wait_over] { wait_over.request_stop(); });
  bool input_over = false;
  try {
    while (!stop.stop_requested()) {
      // Looked at before the queue: the source queued everything before it
      // finished, so once finished, an empty queue means all is taken.
      const bool source_finished = source_done.stop_requested();
      queue.TryPopBatch(burst, kBurst);
      if (burst.empty()) {
        if (hooks.on_idle) {
          if (auto idle = hooks.on_idle(); !idle) return idle;
        }
        if (source_finished) {
          if (!input_over) {
            input_over = true;
            if (auto st = FinishTransactions(hooks); !st) return st;
          }
          if (options_.end_with_source) break;
          // The interface goes on showing what there is until it stops.
          if (!queue.PopBatch(burst, kBurst, stop)) continue;
        } else if (!WaitForPackets(queue, burst, wait_over.get_token())) {
          if (auto st = TickClock(hooks); !st) return st;
          continue;
        }
      }
      if (auto st = ConsumeBatch(burst, hooks); !st) return st;
      burst.clear();
    }
    // A headless run stopped by a signal or its duration: its input is over too.
    if (!input_over && options_.end_with_source) return FinishTransactions(hooks);
  } catch (const std::bad_alloc&) {
    burst.clear();
    return util::Fail("out of memory");
  }
  return {};
}

bool Feed::WaitForPackets(capture::PacketQueue& queue, std::vector<radius::PacketRef>& burst, std::stop_token stop) {
  if (!options_.live_clock || !tracker_) return queue.PopBatch(burst, kBurst, stop);
  return queue.PopBatchUntil(burst, kBurst, stop, std::chrono::steady_clock::now() + kClockTick);
}

util::Status Feed::TickClock(const Hooks& hooks) {
  if (!options_.live_clock || !tracker_) return {};
  tracker_->Tick(util::Timestamp::Now());
  return HandCompleted(hooks);
}

transaction::PacketFacts Feed::Track(int64_t number, const radius::PacketRef& packet,
                                     radius::PacketRef& paired_request) {
  if (!tracker_) return {};
  return tracker_->Add(number, packet, &paired_request);
}

util::Status Feed::HandCompleted(const Hooks& hooks) {
  if (!tracker_) return {};
  completed_.clear();
  tracker_->TakeCompleted(completed_);
  {
    util::MutexLock lock(mu_);
    transaction_counts_ = tracker_->Counts();
  }
  if (options_.aggregate) {
    for (const transaction::Transaction& tx : completed_) aggregator_.AddTransaction(tx);
  }
  if (options_.metrics != nullptr) {
    for (const transaction::Transaction& tx : completed_) options_.metrics->OnTransaction(tx);
  }
  if (hooks.on_completed) {
    for (const transaction::Transaction& tx : completed_) {
      if (auto st = hooks.on_completed(tx); !st) return st;
    }
  }
  completed_.clear();
  return {};
}

util::Status Feed::FinishTransactions(const Hooks& hooks) {
  if (!tracker_) return {};
  tracker_->Finish();
  return HandCompleted(hooks);
}

void Feed::ConsumeWaiting(capture::PacketQueue& queue) {
  std::vector<radius::PacketRef> burst;
  for (;;) {
    queue.TryPopBatch(burst, kBurst);
    if (burst.empty()) return;
    (void)ConsumeBatch(burst, {});
    burst.clear();
  }
}

// Store, correlate, count, then list: the order every packet goes through.
util::Status Feed::ConsumeBatch(std::vector<radius::PacketRef>& batch, const Hooks& hooks) {
  if (!options_.keep_list) {
    // The headless path: nothing reads a list, so each packet goes out
    // through the hook, and the burst then moves into the store in one hold
    // of its lock. A hold per packet made each packet wait on its own for the
    // stores before it to drain, the more so the more the packet's pairing
    // wrote.
    filter::FilterPtr filter;
    {
      util::MutexLock lock(mu_);
      filter = list_filter_;
    }
    uint64_t matched = 0;
    util::Status result;
    size_t taken = 0;
    radius::PacketRef paired;
    // The numbers the store is about to give the burst: the consumer is its
    // only writer.
    const int64_t first = ring_.Count();
    for (size_t i = 0; i < batch.size(); ++i) {
      // The capture's thread wrote each packet, on another core: asked for a
      // few packets ahead, its lines are on their way while this one is
      // worked on, rather than waited for one by one by the pairing, the
      // checks and the output in turn.
      if (i + 2 * kPrefetchAhead < batch.size()) __builtin_prefetch(batch[i + 2 * kPrefetchAhead].Get());
      if (i + kPrefetchAhead < batch.size()) batch[i + kPrefetchAhead]->Prefetch();
      radius::PacketRef& ref = batch[i];
      const radius::Packet& packet = *ref;
      const int64_t number = first + static_cast<int64_t>(taken);
      const transaction::PacketFacts facts = Track(number, ref, paired);
      if (options_.correlate) correlator_.Add(ref, paired.Get());
      if (options_.aggregate) aggregator_.Add(packet);
      if (options_.metrics != nullptr) options_.metrics->OnPacket(packet, facts, paired.Get());
      ++taken;
      const transaction::PacketFacts* known = tracker_ ? &facts : nullptr;
      if (!filter::Match(filter.get(), packet, known)) continue;
      ++matched;
      if (hooks.on_listed) {
        result = hooks.on_listed(packet, Listing{number, known, paired.Get()});
        if (!result) break;
      }
    }
    PublishChecks();
    ring_.MoveIn(std::span(batch.data(), taken));
    {
      util::MutexLock lock(mu_);
      total_ += taken;
      matched_ += matched;
    }
    if (total_waiters_.load() > 0) taken_cv_.notify_all();
    CountBurst();
    if (!result) return result;
    return HandCompleted(hooks);
  }

  numbers_.clear();
  facts_.clear();
  radius::PacketRef paired;
  // The consumer is the store's only writer: the numbers the burst will get
  // are known before it is stored, in one hold of the store's lock (a walk
  // under way holds it shared a batch at a time, and is waited for once).
  const int64_t first = ring_.Count();
  for (const radius::PacketRef& packet : batch) {
    const int64_t number = first + static_cast<int64_t>(numbers_.size());
    facts_.push_back(Track(number, packet, paired));
    numbers_.push_back(number);
    if (options_.correlate) correlator_.Add(packet, paired.Get());
    if (options_.aggregate) aggregator_.Add(*packet);
    if (options_.metrics != nullptr) options_.metrics->OnPacket(*packet, facts_.back(), paired.Get());
  }
  PublishChecks();
  ring_.AddAll(batch);
  CountBurst();
  const bool tracking = tracker_ != nullptr;
  std::vector<std::pair<const radius::Packet*, size_t>> listed;
  {
    util::MutexLock lock(mu_);
    total_ += batch.size();
    for (size_t i = 0; i < batch.size(); ++i) {
      // A walk that built the list after this packet was stored has seen it.
      if (numbers_[i] < considered_) continue;
      considered_ = numbers_[i] + 1;
      if (paused_) {
        list_complete_ = false;  // a packet that may match is not listed
        continue;
      }
      if (!filter::Match(list_filter_.get(), *batch[i], tracking ? &facts_[i] : nullptr)) continue;
      ++matched_;
      if (hooks.on_listed) listed.emplace_back(batch[i].Get(), i);
      list_.Append(numbers_[i]);
    }
    list_.Trim(ring_.Oldest());
  }
  if (total_waiters_.load() > 0) taken_cv_.notify_all();
  for (const auto& [packet, i] : listed) {
    if (auto st = hooks.on_listed(*packet, Listing{numbers_[i], tracking ? &facts_[i] : nullptr}); !st) return st;
  }
  return HandCompleted(hooks);
}

// What the checks counted of the burst, for readers on other threads.
void Feed::PublishChecks() {
  if (tracker_ && options_.tracking.checker != nullptr) options_.tracking.checker->Publish();
}

// The store's extent and the sessions, once per burst rather than per packet.
void Feed::CountBurst() {
  if (options_.metrics == nullptr) return;
  options_.metrics->OnStore(ring_.Len(), ring_.Bytes());
  if (options_.correlate) {
    const session::Correlator::Totals totals = correlator_.SessionTotals();
    options_.metrics->OnSessions(totals.active, totals.started, totals.ended);
  }
}

bool Feed::WaitForTotal(uint64_t total, std::chrono::milliseconds timeout) const {
  ++total_waiters_;
  bool reached = false;
  {
    util::MutexLock lock(mu_);
    reached = lock.WaitUntil(taken_cv_, {}, std::chrono::steady_clock::now() + timeout, [&] {
      mu_.AssertHeld();
      return total_ >= total;
    });
  }
  --total_waiters_;
  return reached;
}

void Feed::SetFilter(filter::FilterPtr filter) {
  uint64_t generation = 0;
  {
    util::MutexLock lock(mu_);
    // The same expression again (a space typed): the list already holds what
    // it would. Not a filter on what the tracker says, which changes, and not
    // a list that missed packets (a pause, a clear): that is relisted.
    const auto text = [](const filter::FilterPtr& f) { return f != nullptr ? f->RawExpr() : std::string(); };
    if (list_complete_ && wanted_generation_.load() == listed_generation_.load() &&
        text(filter) == text(list_filter_) && (filter == nullptr || !filter->ReadsFacts())) {
      return;
    }
    wanted_filter_ = filter;
    generation = wanted_generation_.fetch_add(1) + 1;
  }
  {
    util::MutexLock lock(work_mu_);
    request_ = Request{generation, std::move(filter)};
  }
  work_cv_.notify_one();
}

void Feed::Clear() {
  DisplayList old;
  uint64_t generation = 0;
  {
    util::MutexLock lock(mu_);
    // A relisting under way is for the list being cleared: it is dropped, and
    // the list starts again empty under the newest filter asked for.
    generation = wanted_generation_.fetch_add(1) + 1;
    old = std::exchange(list_, DisplayList());
    list_complete_ = false;  // what was stored before the clear is not listed
    list_filter_ = wanted_filter_;
    ++list_generation_;
    considered_ = std::max(considered_, ring_.Count());
  }
  Replaced();
  {
    util::MutexLock lock(work_mu_);
    request_.reset();
    to_release_.push_back(std::move(old));
    listed_generation_.store(generation);
  }
  work_cv_.notify_all();
  listed_cv_.notify_all();
}

bool Feed::TogglePause() {
  util::MutexLock lock(mu_);
  paused_ = !paused_;
  return paused_;
}

void Feed::OnListReplaced(std::function<void()> fn) { on_replaced_ = std::move(fn); }

void Feed::Replaced() const {
  if (on_replaced_) on_replaced_();
}

void Feed::WaitForList() const {
  const uint64_t wanted = wanted_generation_.load();
  util::MutexLock lock(work_mu_);
  lock.Wait(listed_cv_, {}, [&] { return listed_generation_.load() >= wanted; });
}

bool Feed::Cancelled(uint64_t generation, const std::stop_token& stop) const {
  return stop.stop_requested() || wanted_generation_.load(std::memory_order_relaxed) != generation;
}

void Feed::WorkerLoop(std::stop_token stop) {
  // A relisting is the one piece of work here that can wait: on a busy
  // machine the capture and the consumer get the processor first, so a user
  // typing costs a keystroke's latency rather than packets. Below the
  // process's own priority, whatever the user started it with.
  errno = 0;
  const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  if (errno == 0) (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), std::min(own + kWorkerNice, 19));
  for (;;) {
    std::optional<Request> request;
    std::vector<DisplayList> old_lists;
    {
      util::MutexLock lock(work_mu_);
      const bool woken = lock.Wait(work_cv_, stop, [this] {
        work_mu_.AssertHeld();
        return request_.has_value() || !to_release_.empty();
      });
      if (!woken) return;
      old_lists.swap(to_release_);
      request.swap(request_);
    }
    old_lists.clear();  // off every lock
    if (request) Relist(*request, stop);
  }
}

// Walks the store with the new filter, off the lock, then again over what
// arrived meanwhile until little is left; that rest is walked under the lock,
// where the consumer cannot add more, and the list swapped in. The first walk,
// over the whole store, is most of a keystroke's wait: it is split across the
// processors, each part walked on its own thread.
void Feed::Relist(const Request& request, std::stop_token stop) {
  DisplayList fresh;
  const filter::Filter* filter = request.filter.get();
  // Looking facts up costs as much as a simple filter: only for one that reads them.
  const transaction::FactsLog* facts_log =
      tracker_ != nullptr && filter != nullptr && filter->ReadsFacts() ? tracker_->Facts() : nullptr;
  std::atomic<bool> cancelled{false};
  auto matches = [facts_log](const filter::Filter* with, int64_t number, const radius::Packet& packet) {
    std::optional<transaction::PacketFacts> facts;
    if (facts_log != nullptr) facts = facts_log->Get(number);
    return filter::Match(with, packet, facts ? &*facts : nullptr);
  };
  // Walks the packets numbered from `from` up to `end` with `with` (the
  // request's filter or a copy of it), handing each match to keep(number,
  // packet); returns where it ended.
  auto walk = [&](const filter::Filter* with, int64_t from, int64_t end, bool may_cancel, auto&& keep) {
    size_t until_check = kCancelCheck;
    return ring_.ForEachBetween(
        from, end,
        [&](int64_t number, const radius::PacketRef& packet) {
          if (may_cancel && --until_check == 0) {
            until_check = kCancelCheck;
            if (cancelled.load(std::memory_order_relaxed) || Cancelled(request.generation, stop)) {
              cancelled.store(true, std::memory_order_relaxed);
              return false;
            }
          }
          if (matches(with, number, *packet)) keep(number, packet);
          return true;
        },
        [with](const radius::Packet& packet) {
          if (with != nullptr) with->Prefetch(packet);
        });
  };
  auto list = [&fresh](int64_t number, const radius::PacketRef&) { fresh.Append(number); };

  // A filter that narrows the list's own needs only the listed packets
  // matched again, and what arrived since: typing mostly narrows. Not when
  // the list's filter reads what the tracker says: that changes after a
  // packet was matched (a request times out), so the list may lack packets
  // that match it now.
  bool narrow = false;
  std::vector<int64_t> narrowing;
  int64_t walked = 0;
  {
    util::MutexLock lock(mu_);
    if (list_complete_ && filter != nullptr && list_filter_ != nullptr && !list_filter_->ReadsFacts() &&
        list_.Size() <= ring_.Len() / kNarrowShare && filter::Narrows(filter->Root(), list_filter_->Root())) {
      narrow = true;
      narrowing = list_.Numbers();
      walked = considered_;
    }
  }
  bool whole = false;
  if (narrow) {
    whole = MatchAgain(
        narrowing, fresh, [&](int64_t number, const radius::Packet& packet) { return matches(filter, number, packet); },
        [&] { return Cancelled(request.generation, stop); });
    narrowing = {};
  } else {
    walked = ring_.Count();
    whole = WalkInParts(walked, fresh, [&](int64_t from, int64_t end, bool own_thread, std::vector<int64_t>& found) {
      // A thread of its own matches with a copy of the filter.
      const filter::FilterPtr copy = own_thread && filter != nullptr ? filter->Copy() : nullptr;
      walk(copy != nullptr ? copy.get() : filter, from, end, true,
           [&found](int64_t number, const radius::PacketRef&) { found.push_back(number); });
      return !cancelled.load(std::memory_order_relaxed);
    });
  }
  if (!whole) return;  // the newer request is already waiting
  for (int round = 0; !cancelled && round < kCatchUpRounds && ring_.Count() - walked > kCatchUpUnderLock; ++round) {
    walked = walk(filter, walked, INT64_MAX, true, list);
  }
  if (cancelled) return;  // the newer request is already waiting
  {
    util::MutexLock lock(mu_);
    if (Cancelled(request.generation, stop)) return;
    walked = walk(filter, walked, INT64_MAX, false, list);
    fresh.Trim(ring_.Oldest());
    considered_ = std::max(considered_, walked);
    matched_ = fresh.Size() + fresh.Shed();
    std::swap(list_, fresh);
    list_filter_ = request.filter;
    list_complete_ = true;
    ++list_generation_;
  }
  // Told before the waiters: once WaitForList returns, the callback is done.
  Replaced();
  {
    util::MutexLock lock(work_mu_);
    if (listed_generation_.load() < request.generation) listed_generation_.store(request.generation);
  }
  listed_cv_.notify_all();
  // The old list is let go of only now: the screen need not wait for that.
  fresh = DisplayList();
}

bool Feed::MatchAgain(std::span<const int64_t> numbers, DisplayList& fresh,
                      const std::function<bool(int64_t, const radius::Packet&)>& matches,
                      const std::function<bool()>& cancelled) const {
  constexpr size_t kBatch = 256;
  std::vector<radius::PacketRef> packets(kBatch);
  for (size_t at = 0; at < numbers.size(); at += kBatch) {
    if (at % kCancelCheck == 0 && cancelled()) return false;
    const std::span<const int64_t> batch = numbers.subspan(at, std::min(kBatch, numbers.size() - at));
    ring_.GetAll(batch, std::span(packets).first(batch.size()));
    for (size_t i = 0; i < batch.size(); ++i) {
      // A packet the store let go of meanwhile is not listed again.
      if (packets[i] && matches(batch[i], *packets[i])) fresh.Append(batch[i]);
      packets[i].Reset();
    }
  }
  return true;
}

bool Feed::WalkInParts(int64_t end, DisplayList& fresh,
                       const std::function<bool(int64_t, int64_t, bool, std::vector<int64_t>&)>& walk_part) const {
  const int64_t begin = std::max<int64_t>(0, end - static_cast<int64_t>(ring_.Capacity()));
  const auto parts = static_cast<int64_t>(std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxWalkThreads));
  std::vector<std::vector<int64_t>> found(static_cast<size_t>(parts));
  std::atomic<bool> whole{true};
  auto bound = [&](int64_t part) { return begin + (end - begin) * part / parts; };
  auto walk = [&](int64_t part) {
    if (!walk_part(bound(part), bound(part + 1), part > 0, found[static_cast<size_t>(part)])) whole.store(false);
  };
  {
    // Each helper inherits this thread's lower priority.
    std::vector<std::jthread> helpers;
    for (int64_t part = 1; part < parts; ++part) helpers.emplace_back(walk, part);
    walk(0);
  }
  if (!whole.load()) return false;
  for (std::vector<int64_t>& part : found) {
    for (const int64_t number : part) fresh.Append(number);
    part = {};
  }
  return true;
}

FeedStatus Feed::Status() const {
  FeedStatus status;
  {
    util::MutexLock lock(mu_);
    status.transactions = transaction_counts_;
    status.total = total_;
    status.matched = matched_;
    status.listed = list_.Size();
    status.paused = paused_;
  }
  status.relisting = listed_generation_.load() < wanted_generation_.load();
  if (options_.checks != nullptr) {
    for (const auth::ClientChecks& client : options_.checks->Snapshot().clients) {
      if (!client.WrongSecret()) continue;
      if (status.wrong_secrets++ == 0) status.wrong_secret_client = client.address;
    }
  }
  return status;
}

ListFrame Feed::Frame() const {
  util::MutexLock lock(mu_);
  return ListFrame{list_generation_, list_.Shed(), list_.Size()};
}

std::vector<Listed> Feed::Rows(const ListFrame& frame, std::span<const int> indexes) const {
  std::vector<Listed> rows(indexes.size());
  util::MutexLock lock(mu_);
  if (frame.generation != list_generation_) return rows;
  std::vector<int64_t> numbers(indexes.size(), -1);
  for (size_t i = 0; i < indexes.size(); ++i) {
    if (indexes[i] < 0 || static_cast<size_t>(indexes[i]) >= frame.size) continue;
    // The frame's index as a position in the list, then as an index now.
    const uint64_t position = frame.shed + static_cast<uint64_t>(indexes[i]);
    if (position < list_.Shed()) continue;  // shed since the frame was taken
    const uint64_t now = position - list_.Shed();
    if (now >= list_.Size()) continue;
    numbers[i] = list_.At(static_cast<size_t>(now));
  }
  // A packet the store let go of since the last burst reads as gone, like a
  // shed row.
  std::vector<radius::PacketRef> packets(numbers.size());
  ring_.GetAll(numbers, packets);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (packets[i]) rows[i] = Listed{numbers[i], std::move(packets[i])};
  }
  return rows;
}

int Feed::IndexOf(const ListFrame& frame, int64_t number) const {
  util::MutexLock lock(mu_);
  if (frame.generation != list_generation_) return -1;
  const int64_t now = list_.IndexOf(number);
  if (now < 0) return -1;
  const uint64_t position = list_.Shed() + static_cast<uint64_t>(now);
  if (position < frame.shed || position - frame.shed >= frame.size) return -1;
  return static_cast<int>(position - frame.shed);
}

radius::PacketRef Feed::Find(int64_t number) const {
  util::MutexLock lock(mu_);
  if (list_.IndexOf(number) < 0) return {};
  return ring_.Get(number);
}

radius::PacketRef Feed::Stored(int64_t number) const { return ring_.Get(number); }

std::vector<Listed> Feed::ListedEntries() const {
  std::vector<int64_t> numbers;
  std::vector<radius::PacketRef> packets;
  {
    util::MutexLock lock(mu_);
    numbers = list_.Numbers();
  }
  // Off the list's lock, which the consumer takes every burst: a million
  // lookups would hold it up. A packet the store lets go of meanwhile is left out.
  packets.resize(numbers.size());
  ring_.GetAll(numbers, packets);
  std::vector<Listed> entries;
  entries.reserve(numbers.size());
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (packets[i]) entries.push_back(Listed{numbers[i], std::move(packets[i])});
  }
  return entries;
}

std::optional<transaction::PacketFacts> Feed::FactsOf(int64_t number) const {
  if (!tracker_ || tracker_->Facts() == nullptr) return std::nullopt;
  return tracker_->Facts()->Get(number);
}

std::vector<radius::PacketRef> Feed::ListedPackets() const {
  std::vector<radius::PacketRef> packets;
  for (Listed& entry : ListedEntries()) packets.push_back(std::move(entry.packet));
  return packets;
}

}  // namespace vexlon::feed
