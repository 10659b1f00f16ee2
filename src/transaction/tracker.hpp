#pragma once
// Pairs every request with its answer, fed each packet once, in arrival order,
// with its store number. Time is the packet's own timestamp, so a capture file
// read at any speed gives the same result.
//
// A transaction belongs to its client (the sender of the request) and is keyed
// by client address and port, server address and port, and identifier. The
// same request again while unanswered is a retransmission; an accounting
// request re-sent with a new identifier and a higher Acct-Delay-Time (RFC 2866
// section 5.2) is one too. A different request on a key whose request is still
// unanswered reuses its identifier and starts a transaction of its own. An
// answer pairs with the newest unanswered transaction on its key; when all are
// answered it is a duplicate response; with none seen it is unmatched. When a
// checker knows the secret, an answer pairs instead with the open request its
// Response Authenticator was computed from (the newest when none is). The
// identical datagram seen again within a few milliseconds is a capture
// duplicate, kept out of all of this. A request unanswered for the timeout
// after its latest transmission is unanswered.
//
// Through the UDP mirror a datagram carries the mirroring host's address and
// the listening port, not the NAS's and the server's: there the key is the
// sending host, the identifier and the request family.
//
// Memory is bounded: open transactions and the recent datagrams are capped,
// the oldest evicted (an evicted transaction ends unanswered, and is counted).
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "radius/packet.hpp"
#include "transaction/facts_log.hpp"
#include "transaction/transaction.hpp"
#include "util/duration.hpp"

namespace vexlon::transaction {

struct TrackerOptions {
  util::Duration timeout = std::chrono::seconds(10);
  util::Duration duplicate_window = std::chrono::milliseconds(5);
  bool mirrored = false;
  size_t max_open = 100000;
  size_t max_recent = 4096;
  // Keep the facts of this many packets for readers on other threads (the
  // interface); 0 keeps none.
  size_t facts_capacity = 0;
  // Keep every answered transaction's latency, for exact percentiles at the
  // end of a run (one word each).
  bool keep_latencies = true;
  // Verifies packets with the shared secrets, and proves which of several
  // requests reusing an identifier an answer belongs to; none checks nothing.
  // Must outlive the tracker.
  Checker* checker = nullptr;
};

struct TrackerCounts {
  uint64_t answered = 0;
  uint64_t unanswered = 0;
  uint64_t retransmissions = 0;
  uint64_t duplicate_responses = 0;
  uint64_t unmatched = 0;
  uint64_t duplicates = 0;
  uint64_t reused_identifiers = 0;
  uint64_t evicted = 0;
  uint64_t Seen() const { return answered + unanswered + duplicate_responses + unmatched; }
};

class Tracker {
 public:
  explicit Tracker(TrackerOptions options);
  ~Tracker();
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  // What the tracker says of the packet now. Ends, as unanswered, every
  // transaction whose timeout has passed by the packet's time.
  // An answer paired with a request hands back the request's first
  // transmission in paired_request (when given); otherwise it is reset.
  PacketFacts Add(int64_t number, const radius::PacketRef& packet, radius::PacketRef* paired_request = nullptr);
  // The end of the input: every open transaction ends unanswered.
  void Finish();

  // Transactions that ended (answered or not) since the last call, in the
  // order they ended.
  void TakeCompleted(std::vector<Transaction>& out);
  const TrackerCounts& Counts() const { return counts_; }
  // Latencies from the first transmission of every answered transaction.
  const std::vector<util::Duration>& Latencies() const { return latencies_; }
  // The facts of stored packets, for readers on other threads.
  const FactsLog* Facts() const { return facts_.get(); }

 private:
  struct Key {
    util::IPAddr client;
    util::IPAddr server;
    uint16_t client_port = 0;
    uint16_t server_port = 0;
    uint8_t identifier = 0;
    radius::PacketCode family = 0;  // only through the mirror
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct ResendKey {
    std::string client;  // address text
    std::string session_id;
    std::string status_type;
    std::string nas;
    friend bool operator==(const ResendKey&, const ResendKey&) = default;
  };
  struct ResendKeyHash {
    size_t operator()(const ResendKey& k) const;
  };
  struct Open {
    Transaction tx;
    std::array<uint8_t, 16> authenticator{};
    std::vector<Key> keys;        // every key a transmission of it was sent on
    std::vector<int64_t> resent;  // store numbers of the transmissions after the first
    std::optional<ResendKey> resend_key;
    uint32_t delay = 0;  // the latest Acct-Delay-Time
  };
  struct KeyState {
    std::vector<int64_t> open;  // first-transmission numbers, oldest first
    int64_t last_answered = -1;
  };
  struct Recent {
    radius::PacketRef packet;
    int64_t number;
  };
  struct Seen {
    size_t hash;
    int64_t number;
    int64_t time_ns;
  };

  std::optional<Key> KeyOf(const radius::Packet& p, bool request) const;
  void Expire(int64_t now_ns);
  void End(int64_t request, Outcome outcome, const radius::Packet* answer, int64_t answer_number);
  void EvictOldest();
  std::optional<int64_t> FindDuplicate(int64_t number, const radius::PacketRef& packet);
  PacketFacts AddRequest(int64_t number, const radius::PacketRef& ref, const Key& key);
  PacketFacts AddAnswer(int64_t number, const radius::Packet& p, const Key& key, radius::PacketRef* paired);
  void Record(int64_t number, const PacketFacts& facts);

  const TrackerOptions options_;
  std::unordered_map<Key, KeyState, KeyHash> keys_;
  std::unordered_map<int64_t, Open> open_;  // by first-transmission number
  std::deque<int64_t> open_order_;          // first-transmission numbers, oldest first (may hold ended ones)
  std::unordered_map<ResendKey, int64_t, ResendKeyHash> resends_;
  // Deadlines (last transmission + timeout, in ns) with their transactions,
  // in the order set; a later transmission or the answer makes an entry stale.
  std::deque<std::pair<int64_t, int64_t>> deadlines_;
  // The recent datagrams by a hash of what tells two apart, and in order of
  // arrival to let them go.
  std::unordered_map<size_t, Recent> recent_;
  std::deque<Seen> recent_order_;
  std::vector<Transaction> completed_;
  std::vector<util::Duration> latencies_;
  TrackerCounts counts_;
  std::unique_ptr<FactsLog> facts_;
};

}  // namespace vexlon::transaction
