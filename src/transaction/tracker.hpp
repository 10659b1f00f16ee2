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
// answered, the last of them within the timeout, it is a duplicate response;
// with none seen it is unmatched. When a checker knows the secret, an answer
// pairs instead with the open request its Response Authenticator was computed
// from (the newest when none is). The identical datagram seen again within a
// few milliseconds is a capture duplicate, kept out of all of this. A request
// unanswered for the timeout after its latest transmission is unanswered.
//
// Through the UDP mirror a datagram carries the mirroring host's address and
// the listening port, not the NAS's and the server's: there the key is the
// sending host, the identifier and the request family.
//
// Memory is bounded: open transactions and the recent datagrams are capped,
// the oldest evicted (an evicted transaction ends unanswered, and is counted);
// keys kept to recognise a duplicate response are forgotten after the timeout,
// or, past twice the cap of open transactions, oldest first.
//
// Every packet of the run passes through here, so the cost per packet is kept
// to a few lookups in flat tables (hash_index.hpp) and one pass over the
// request's attributes; places in the tables are reused, so once they have
// grown nothing is allocated but the text fields of each transaction.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "radius/packet.hpp"
#include "transaction/answered_keys.hpp"
#include "transaction/facts_log.hpp"
#include "transaction/hash_index.hpp"
#include "transaction/open_places.hpp"
#include "transaction/pair_key.hpp"
#include "transaction/ring_queue.hpp"
#include "transaction/transaction.hpp"
#include "util/duration.hpp"

namespace vexlon::transaction {

// A packet's 16-octet authenticator as two words.
using AuthenticatorWords = std::array<uint64_t, 2>;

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
  // Write the text fields of each transaction that ends (user, Calling-
  // Station-Id, NAS address, Reply-Message): only the transactions output
  // reads them, and making them is a good part of the cost of pairing.
  bool describe = true;
  // Hand out each transaction that ends (TakeCompleted). A run that reads
  // only the counts and each packet's facts leaves them unmade.
  bool hand_out = true;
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
  // The time is now this, though no packet says so: what waited past its
  // timeout ends unanswered. For sources that stamp packets as they arrive,
  // so that a request still ends when its client falls silent.
  void Tick(util::Timestamp now);

  // Transactions that ended (answered or not) since the last call, in the
  // order they ended.
  void TakeCompleted(std::vector<Transaction>& out);
  const TrackerCounts& Counts() const { return counts_; }
  // Latencies from the first transmission of every answered transaction.
  // In blocks rather than one growing array: a run's worth is never copied
  // to a bigger one, nor faulted in twice.
  const std::deque<util::Duration>& Latencies() const { return latencies_; }
  // The facts of stored packets, for readers on other threads.
  const FactsLog* Facts() const { return facts_.get(); }

 private:
  using Key = PairKey;
  // What makes an accounting request a re-send of another: the client's
  // address and these attributes of the request (of an open transaction's,
  // read again from its first transmission when it is a candidate).
  struct ResendKey {
    uint64_t client[2] = {0, 0};
    // Values as they stand in the datagram; empty when absent.
    std::span<const uint8_t> session_id;
    std::span<const uint8_t> status_type;
    std::span<const uint8_t> nas;  // NAS-IP-Address, or else NAS-Identifier
    uint8_t nas_type = 0;          // which of them (0: neither)
    uint32_t delay = 0;            // Acct-Delay-Time: not part of the key
    uint64_t Hash() const;
    bool operator==(const ResendKey& other) const;
  };
  // A key with open transactions. Only those are here, so the table stays
  // small and in the cache; places in keys_ are reused.
  struct alignas(64) KeyState {
    Key key;
    uint64_t hash = 0;
    OpenPlaces open;
  };
  static_assert(sizeof(KeyState) == 64, "a key with open transactions is one cache line");
  // An open transaction: what pairing an answer and ending it read, in one
  // cache line; where the rest is (its first transmission, its More). A
  // retransmission is told by the Request Authenticator kept here: reading it
  // from the first transmission, seconds old and out of the cache, cost more
  // than all else a retransmission does. Every request writes one and every
  // answer reads one, and the open ones are as many as the requests of the
  // last seconds: small, they stay in the cache beside the packets being
  // written out. Places in open_ are reused.
  struct alignas(64) Open {
    int64_t request = -1;  // the store number of the first transmission
    int64_t first_ns = 0;
    int64_t last_sent_ns = 0;
    radius::PacketRef packet;            // the first transmission
    AuthenticatorWords authenticator{};  // its Request Authenticator
    uint32_t key = 0;                    // the place in keys_ of the key it was first sent on
    uint32_t transmissions = 1;
    radius::PacketCode code = 0;
    uint8_t carries = 0;  // what the first transmission carries (radius::Packet::Carries), for the checker
    bool resendable = false;
    bool more_keys = false;  // re-sent with new identifiers: More::keys holds their keys
  };
  static_assert(sizeof(Open) == 64, "an open transaction is one cache line");
  // What only a transaction sent more than once needs, apart from Open.
  struct More {
    int64_t last_request = -1;
    util::Timestamp last_sent;
    uint32_t delay = 0;           // the latest Acct-Delay-Time
    std::vector<uint32_t> keys;   // places in keys_ of the keys after the first
    std::vector<int64_t> resent;  // store numbers of the transmissions after the first
  };
  struct Recent {
    uint64_t hash = 0;
    int64_t number = -1;
    int64_t time_ns = 0;
    radius::PacketRef packet;
    uint32_t older = 0;  // the sequence number of the one before it in its bucket
  };
  // A place's neighbours in the order of latest transmissions.
  struct Order {
    uint32_t older;
    uint32_t newer;
  };
  static constexpr uint32_t kNoPlace = UINT32_MAX;

  bool KeyOf(const radius::Packet& p, bool request, Key& key) const;
  uint32_t FindKey(const Key& key, uint64_t hash) const;
  uint32_t AddKey(const Key& key, uint64_t hash);
  void RemoveOpen(uint32_t key_place, uint32_t place);
  bool IsRecent(uint32_t seq) const { return seq - recent_front_ < recent_.Size(); }
  void GrowRecentHeads();
  // Most packets find nothing due: that is decided here, without a call.
  void Expire(int64_t now_ns) {
    if (next_expiry_ns_ < now_ns) ExpireDue(now_ns);
  }
  void SetNextExpiry() {
    next_expiry_ns_ = oldest_ == kNoPlace ? INT64_MAX : open_[oldest_].last_sent_ns + options_.timeout.count();
  }
  void PutNewest(uint32_t place);
  void Unlink(uint32_t place);
  void ExpireDue(int64_t now_ns);
  // request_to, when given, takes the transaction's first transmission.
  void End(uint32_t place, Outcome outcome, const radius::Packet* answer, int64_t answer_number, bool evicted = false,
           radius::PacketRef* request_to = nullptr);
  // The open transaction's More, made ready when it is first sent again.
  More& MoreOf(uint32_t place);
  ResendKey ResendKeyOf(const Open& open) const;
  static void ResendKeyIn(const radius::Packet& p, const uint64_t (&client)[2], ResendKey& key);
  uint32_t DelayOf(uint32_t place) const;
  void Describe(uint32_t place, Outcome outcome, const radius::Packet* answer, int64_t answer_number, bool evicted);
  void EvictOldest();
  std::optional<int64_t> FindDuplicate(int64_t number, const radius::PacketRef& packet, uint64_t key_hash,
                                       int64_t now_ns);
  // These fill in facts where it stands: built apart and copied, its
  // optional latencies were read back as whole words just after being
  // written a byte at a time, which stalls on every packet.
  void AddRequest(int64_t number, const radius::PacketRef& ref, const Key& key, uint64_t key_hash, int64_t now_ns,
                  PacketFacts& facts);
  // paired_carries takes what the paired request carries.
  void AddAnswer(int64_t number, const radius::Packet& p, const Key& key, uint64_t key_hash, int64_t now_ns,
                 radius::PacketRef* paired, uint8_t& paired_carries, PacketFacts& facts);
  void Record(int64_t number, const PacketFacts& facts);

  const TrackerOptions options_;
  std::vector<KeyState> keys_;
  std::vector<uint32_t> free_keys_;
  HashIndex key_index_;
  std::vector<Open> open_;
  std::vector<More> more_;               // by place in open_: valid while its transaction was sent more than once
  std::vector<uint64_t> resend_hashes_;  // by place in open_: the re-send key's hash, with Open::resendable
  std::vector<uint32_t> free_open_;
  size_t live_open_ = 0;
  HashIndex resend_index_;  // an accounting request's re-send key: the newest open transaction with it
  // The open transactions in the order of their latest transmissions, linked
  // through their places: the oldest is the next to time out, and the one
  // evicted. A list of what is open rather than a queue of every deadline
  // set, which held a timeout's worth of requests, most of them long
  // answered: its memory grew with the request rate, this with what is open.
  std::vector<Order> order_;  // by place in open_
  uint32_t oldest_ = kNoPlace;
  uint32_t newest_ = kNoPlace;
  int64_t next_expiry_ns_ = INT64_MAX;  // when the oldest times out
  AnsweredKeys answered_;
  // The recent datagrams, numbered in sequence, chained newest first through
  // buckets by hash: a datagram that goes leaves nothing to remove, as a
  // chain ends at the first one gone.
  RingQueue<Recent> recent_;
  uint32_t recent_front_ = 0;           // the sequence number of recent_'s front
  std::vector<uint32_t> recent_heads_;  // by bucket: the newest datagram's sequence number
  std::vector<Transaction> completed_;
  std::deque<util::Duration> latencies_;
  TrackerCounts counts_;
  std::unique_ptr<FactsLog> facts_;
};

}  // namespace vexlon::transaction
