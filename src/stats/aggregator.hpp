#pragma once
// Running counters over every packet the interactive view receives: packets per
// code, authentication outcomes, packets per NAS, reject reasons and a per-second
// packet count for the last 15 minutes; and over every transaction that ended:
// answered, unanswered, retransmissions and latencies, in all and per NAS and
// per server. One thread adds; others take snapshots.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "radius/packet.hpp"
#include "stats/latency_histogram.hpp"
#include "stats/snapshot.hpp"
#include "transaction/transaction.hpp"
#include "util/mutex.hpp"
#include "util/time.hpp"

namespace vexlon::stats {

inline constexpr size_t kTopEntries = 10;
inline constexpr int64_t kRateWindowSeconds = 5;
inline constexpr int64_t kKeepSeconds = 15 * 60;
inline constexpr size_t kTrendMinutes = 15;
inline constexpr std::string_view kNoReason = "(no reason given)";
// NAS and servers kept apart in the latency lists; more are counted as one.
inline constexpr size_t kMaxLatencyGroups = 1000;
inline constexpr size_t kLatencyRows = 10;
inline constexpr std::string_view kOtherGroup = "(other)";
// The snapshot's latency histogram: below 1 ms, 1-2 ms, 2-5 ms ... 30 s and more.
inline constexpr size_t kShownLatencyBuckets = 15;

class Aggregator {
 public:
  // StartTime is now.
  Aggregator();
  explicit Aggregator(const util::Timestamp& start_time);
  Aggregator(const Aggregator&) = delete;
  Aggregator& operator=(const Aggregator&) = delete;

  // Counts one packet. A packet with the zero time counts at the current time.
  void Add(const radius::Packet& packet) EXCLUDES(mu_);
  // Counts one transaction that ended (answered or not): its NAS is its
  // NAS-IP-Address, else its client's address; its server the address and port
  // its request went to.
  void AddTransaction(const transaction::Transaction& tx) EXCLUDES(mu_);

  // The counters now, with activeSessions copied in as given.
  stats::Snapshot Snapshot(int64_t active_sessions) const EXCLUDES(mu_);
  stats::Snapshot Snapshot(int64_t active_sessions, const util::Timestamp& now) const EXCLUDES(mu_);

  const util::Timestamp& StartTime() const { return start_time_; }

 private:
  struct RateBucket {
    int64_t second;  // Unix seconds
    uint64_t count;
  };
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using TextCounts = std::unordered_map<std::string, uint64_t, TextHash, std::equal_to<>>;

  struct LatencyGroup {
    uint64_t answered = 0;
    uint64_t unanswered = 0;
    uint64_t retransmissions = 0;
    LatencyHistogram latencies;
    void Add(const transaction::Transaction& tx);
  };
  using LatencyGroups = std::unordered_map<std::string, LatencyGroup, TextHash, std::equal_to<>>;

  void CountNAS(const radius::Packet& packet);
  static void CountText(TextCounts& counts, std::string_view key);
  static LatencyGroup& GroupOf(LatencyGroups& groups, LatencyGroup& other, std::string_view key);
  static std::vector<LatencySummary> WorstGroups(const LatencyGroups& groups, const LatencyGroup& other);
  TransactionStats TransactionSnapshot() const REQUIRES_SHARED(mu_);

  // Writers (the one adding thread) against snapshot readers.
  mutable util::SharedMutex mu_;
  const util::Timestamp start_time_;
  std::array<uint64_t, 256> packet_types_ GUARDED_BY(mu_){};  // by code; 0 = never seen
  uint64_t auth_accepts_ GUARDED_BY(mu_) = 0;
  uint64_t auth_rejects_ GUARDED_BY(mu_) = 0;
  uint64_t auth_challenges_ GUARDED_BY(mu_) = 0;
  // Packets per NAS by address text. Texts of IPv4 addresses (the common case)
  // are kept by number and printed only for a snapshot; the two maps never hold
  // the same text.
  std::unordered_map<uint32_t, uint64_t> nas_v4_ GUARDED_BY(mu_);
  TextCounts nas_text_ GUARDED_BY(mu_);
  TextCounts reject_reasons_ GUARDED_BY(mu_);
  uint64_t total_packets_ GUARDED_BY(mu_) = 0;
  std::deque<RateBucket> rate_buckets_ GUARDED_BY(mu_);  // oldest first
  LatencyGroup all_transactions_ GUARDED_BY(mu_);
  LatencyGroups nas_latency_ GUARDED_BY(mu_);
  LatencyGroup other_nas_latency_ GUARDED_BY(mu_);
  LatencyGroups server_latency_ GUARDED_BY(mu_);
  LatencyGroup other_server_latency_ GUARDED_BY(mu_);
  std::array<uint64_t, kShownLatencyBuckets> latency_buckets_ GUARDED_BY(mu_){};
};

}  // namespace vexlon::stats
