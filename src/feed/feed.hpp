#pragma once
// The live feed: the one consumer of the packet queue, run by the headless loop
// and by the interface alike. For every packet it hands the packet to the store,
// counts it, feeds the session correlator and the statistics (where the run
// shows them), and lists it when it matches the active filter: into the display
// list the interface draws from, and to the run's hook (the headless output).
//
// A filter change never holds up the queue. The filter arrives compiled; the
// store is walked on the feed's own worker thread with no lock the consumer
// needs, then what arrived meanwhile is added and the new list swapped in under
// one short hold of the lock. A newer change or a clear cancels an older walk.
// The list in view stays until its replacement is ready.
//
//   feed::Feed feed(ring, {});
//   feed.SetFilter(compiled);                  // any thread; returns at once
//   feed.Run(stop, queue, {}, {});             // the consumer thread
//   feed::ListFrame frame = feed.Frame();      // a table draw reads rows by frame
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

#include "auth/ledger.hpp"
#include "buffer/ring_buffer.hpp"
#include "capture/source.hpp"
#include "feed/display_list.hpp"
#include "filter/filter.hpp"
#include "metrics/recorder.hpp"
#include "session/correlator.hpp"
#include "stats/aggregator.hpp"
#include "transaction/tracker.hpp"
#include "util/error.hpp"
#include "util/mutex.hpp"

namespace vexlon::feed {

struct FeedOptions {
  // The interface keeps a display list and correlates and counts for its
  // pages; a headless run only hands matching packets on.
  bool keep_list = true;
  bool correlate = true;
  bool aggregate = true;
  size_t max_sessions = 100000;
  filter::FilterPtr filter;  // the filter at start; none lists every packet
  // Requests are paired with their answers (transaction::Tracker).
  bool track = true;
  transaction::TrackerOptions tracking;
  // A headless run ends once the source has finished and its packets are
  // taken; the interface goes on showing them. Either way, the source's end
  // ends every open transaction as unanswered.
  bool end_with_source = true;
  // Counts every packet and ended transaction for the metrics endpoint (none:
  // nothing counts). Outlives the feed.
  metrics::Recorder* metrics = nullptr;
  // The source stamps each packet with the time it arrived (a live capture,
  // a mirror port), so while nothing arrives the clock still moves: waiting
  // requests end at their timeout even when their client falls silent.
  bool live_clock = false;
  // Where the verifier (tracking.checker) counts each client's verdicts, for
  // the status; none says nothing of them. Must outlive the feed.
  const auth::Ledger* checks = nullptr;
};

// The counters and the list's state, as one plain value.
struct FeedStatus {
  uint64_t total = 0;    // packets taken from the queue
  uint64_t matched = 0;  // packets listed since the list was last built (a clear keeps it)
  size_t listed = 0;     // entries in the list now
  bool paused = false;
  bool relisting = false;  // a filter change is still walking the store
  transaction::TrackerCounts transactions;
  // Clients whose every checked packet failed verification: how many, and the
  // first of them.
  size_t wrong_secrets = 0;
  std::optional<util::IPAddr> wrong_secret_client;
};

// A listed packet as the run's hook sees it: its store number and what the
// transaction tracker says of it (none when nothing tracks).
struct Listing {
  int64_t number = -1;
  const transaction::PacketFacts* facts = nullptr;
  // An answer's request, when the tracker paired them (headless runs only).
  const radius::Packet* paired_request = nullptr;
};

// The list as a draw found it: which list, and its extent then. Rows are read
// by position within that list, so rows shed meanwhile read as gone rather than
// as their neighbours.
struct ListFrame {
  uint64_t generation = 0;  // every rebuild and clear starts a new list
  uint64_t shed = 0;        // entries shed from its front when the frame was taken
  size_t size = 0;
};

class Feed {
 public:
  Feed(buffer::RingBuffer& ring, FeedOptions options);
  ~Feed();
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  // What a run does beside the list: each listed packet goes to on_listed (in
  // arrival order), and on_idle runs whenever the queue has run empty. An error
  // from either ends Run with it.
  struct Hooks {
    std::function<util::Status(const radius::Packet&, const Listing&)> on_listed;
    std::function<util::Status()> on_idle;
    // Each transaction as it ends (answered, timed out, or left open at the
    // end of the input), in the order they end.
    std::function<util::Status(const transaction::Transaction&)> on_completed;
  };

  // The consumer: takes packets from the queue in bursts until stop, or, once
  // source_done fires, until the queue is empty. Running out of memory ends it
  // with "out of memory". One thread only.
  util::Status Run(std::stop_token stop, capture::PacketQueue& queue, std::stop_token source_done, const Hooks& hooks);
  // Takes what waits in the queue now, as Run would (tests step the feed).
  void ConsumeWaiting(capture::PacketQueue& queue);

  // Commands, from any thread. SetFilter makes filter (none: every packet) the
  // active one and relists the store with it in the background. Clear empties
  // the list (the counters stay); the next packet is listed first. Pause stops
  // listing (packets are still stored, counted and correlated).
  void SetFilter(filter::FilterPtr filter);
  void Clear();
  bool TogglePause();
  // Runs after every replacement of the list (a rebuild that completed or a
  // clear), on the thread that made it, with no lock held. Set before Run.
  void OnListReplaced(std::function<void()> fn);
  // Waits until every filter change asked for so far has been listed.
  void WaitForList() const;
  // Waits until the feed has taken `total` packets from the queue, or the
  // timeout passes; true when it has.
  bool WaitForTotal(uint64_t total, std::chrono::milliseconds timeout) const;

  // Reading, from any thread: copies, never references into the list.
  FeedStatus Status() const;
  ListFrame Frame() const;
  // The entries at the given indexes of the frame's list that are still
  // listed; a gone one has number -1 and no packet.
  std::vector<Listed> Rows(const ListFrame& frame, std::span<const int> indexes) const;
  // The index, in the frame's list, of the packet with this store number; -1
  // when it is not listed (or the list is not the frame's any more).
  int IndexOf(const ListFrame& frame, int64_t number) const;
  // The listed packet with this store number, or none.
  radius::PacketRef Find(int64_t number) const;
  // The stored packet with this number, listed or not, or none once the store
  // has let it go.
  radius::PacketRef Stored(int64_t number) const;
  // Every listed packet, oldest first (export).
  std::vector<radius::PacketRef> ListedPackets() const;
  std::vector<Listed> ListedEntries() const;
  // What the tracker says of the stored packet with this number, or none.
  std::optional<transaction::PacketFacts> FactsOf(int64_t number) const;
  // The tracker, for the consumer's thread once Run has returned (the
  // headless summary); null when nothing tracks.
  const transaction::Tracker* Tracker() const { return tracker_.get(); }

  session::Correlator& Correlator() { return correlator_; }
  const session::Correlator& Correlator() const { return correlator_; }
  stats::Aggregator& Aggregator() { return aggregator_; }
  const stats::Aggregator& Aggregator() const { return aggregator_; }

 private:
  struct Request {
    uint64_t generation = 0;
    filter::FilterPtr filter;
  };

  util::Status ConsumeBatch(std::vector<radius::PacketRef>& batch, const Hooks& hooks);
  transaction::PacketFacts Track(int64_t number, const radius::PacketRef& packet, radius::PacketRef& paired_request);
  util::Status HandCompleted(const Hooks& hooks);
  // Waits for the next burst; with a live clock, gives up after a tick.
  bool WaitForPackets(capture::PacketQueue& queue, std::vector<radius::PacketRef>& burst, std::stop_token stop);
  // With a live clock, ends what waited past its timeout by the clock.
  util::Status TickClock(const Hooks& hooks);
  util::Status FinishTransactions(const Hooks& hooks);
  void CountBurst();
  void PublishChecks();
  void WorkerLoop(std::stop_token stop);
  void Relist(const Request& request, std::stop_token stop);
  // Lists in fresh, in order, the packets numbered in numbers that the store
  // still holds and matches accepts; false, having stopped, once cancelled
  // says so.
  bool MatchAgain(std::span<const int64_t> numbers, DisplayList& fresh,
                  const std::function<bool(int64_t, const radius::Packet&)>& matches,
                  const std::function<bool()>& cancelled) const;
  // Walks the store up to `end` in parts on several threads at once
  // (walk_part(from, to, on_own_thread, found) for each, false when it gave
  // up) and lists the matches in order in fresh; false, listing nothing, when
  // a part gave up.
  bool WalkInParts(int64_t end, DisplayList& fresh,
                   const std::function<bool(int64_t, int64_t, bool, std::vector<int64_t>&)>& walk_part) const;
  bool Cancelled(uint64_t generation, const std::stop_token& stop) const;
  void Replaced() const;

  buffer::RingBuffer& ring_;
  const FeedOptions options_;
  session::Correlator correlator_;
  stats::Aggregator aggregator_;
  std::unique_ptr<transaction::Tracker> tracker_;  // the consumer's; its facts log any thread's
  // The consumer's scratch: store numbers and facts of a burst, ended transactions.
  std::vector<int64_t> numbers_;
  std::vector<transaction::PacketFacts> facts_;
  std::vector<transaction::Transaction> completed_;

  // The list, its filter and the counters. The consumer holds it once per
  // burst, the worker once per swap, readers once per call: never across a
  // walk of the store, a wait, or a call into another component.
  mutable util::Mutex mu_;
  DisplayList list_ GUARDED_BY(mu_);
  filter::FilterPtr list_filter_ GUARDED_BY(mu_);    // the filter list_ was built with
  filter::FilterPtr wanted_filter_ GUARDED_BY(mu_);  // the newest filter asked for
  uint64_t list_generation_ GUARDED_BY(mu_) = 0;
  // Whether list_ holds every stored packet its filter matches among those
  // considered (no clear, no pause since it was built): a narrower filter
  // then needs only its packets matched again.
  bool list_complete_ GUARDED_BY(mu_) = true;
  // Every packet numbered below this has been looked at for list_, by the
  // consumer or by the walk that built it; the consumer lists only those above.
  int64_t considered_ GUARDED_BY(mu_) = 0;
  uint64_t total_ GUARDED_BY(mu_) = 0;
  uint64_t matched_ GUARDED_BY(mu_) = 0;
  transaction::TrackerCounts transaction_counts_ GUARDED_BY(mu_);
  bool paused_ GUARDED_BY(mu_) = false;
  // Woken after a burst while someone waits for the total (tests, mostly): the
  // consumer pays one atomic load per burst otherwise.
  mutable std::condition_variable_any taken_cv_;
  mutable std::atomic<int> total_waiters_{0};
  std::function<void()> on_replaced_;  // set before the threads use it

  // The newest filter change; an older walk sees it and gives up.
  std::atomic<uint64_t> wanted_generation_{0};
  std::atomic<uint64_t> listed_generation_{0};

  // The worker's inbox: the newest relisting asked for, and old lists to let go
  // of (freeing a list of a million numbers is work the screen need not wait for).
  mutable util::Mutex work_mu_ ACQUIRED_AFTER(mu_);
  mutable std::condition_variable_any work_cv_;
  std::optional<Request> request_ GUARDED_BY(work_mu_);
  std::vector<DisplayList> to_release_ GUARDED_BY(work_mu_);
  mutable std::condition_variable_any listed_cv_;  // with work_mu_: a relisting completed or was dropped
  std::jthread worker_;
};

}  // namespace vexlon::feed
