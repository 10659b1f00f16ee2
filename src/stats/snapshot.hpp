#pragma once
// A self-contained copy of the traffic statistics, for the dashboard.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "radius/attr_type.hpp"
#include "util/duration.hpp"
#include "util/time.hpp"

namespace vexlon::stats {

struct TypeCount {
  radius::PacketCode Code = 0;
  std::string Name;
  uint64_t Count = 0;
};

struct NASCount {
  std::string IP;
  uint64_t Count = 0;
};

struct ReasonCount {
  std::string Reason;
  uint64_t Count = 0;
};

struct TrendBucket {
  util::Timestamp Time;  // start of the minute
  uint64_t Count = 0;
};

// Transactions of one NAS or server (or of all of them): how many ended each
// way, the retransmissions they took, and the latencies of the answered ones
// from the first transmission (percentiles at most 10% high).
struct LatencySummary {
  std::string Name;
  uint64_t Answered = 0;
  uint64_t Unanswered = 0;
  uint64_t Retransmissions = 0;
  std::optional<util::Duration> P50, P95, P99, Max;
};

// Answers whose latency is below Below (and at least the bucket before's).
struct LatencyBucket {
  util::Duration Below{};  // Duration::max() for the last
  uint64_t Count = 0;
};

struct TransactionStats {
  LatencySummary All;
  // Worst first, at most 10 each: by the latency within which 95% of the
  // requests were answered, an unanswered request counting as slower than any
  // answer, so a NAS that loses more than one request in twenty comes first.
  // Past 1,000 NAS (servers), the rest are counted together as "(other)".
  std::vector<LatencySummary> ByNAS;
  std::vector<LatencySummary> ByServer;
  size_t NASCount = 0;  // rows the lists were taken from
  size_t ServerCount = 0;
  // Fixed buckets: below 1 ms, 1-2 ms, 2-5 ms ... 10-30 s, 30 s and more.
  std::vector<LatencyBucket> Histogram;
};

struct Snapshot {
  util::Duration Uptime{};
  uint64_t TotalPackets = 0;
  double Rate = 0;                     // packets per second over the last 5 seconds
  std::vector<TypeCount> PacketTypes;  // every code seen, most frequent first
  uint64_t AuthAccepts = 0;
  uint64_t AuthRejects = 0;
  uint64_t AuthChallenges = 0;
  std::vector<NASCount> TopNAS;               // at most 10, most frequent first
  std::vector<ReasonCount> TopRejectReasons;  // at most 10, most frequent first
  int64_t ActiveSessions = 0;
  // 15 one-minute buckets of all packets, oldest first; empty before the first packet.
  std::vector<TrendBucket> RejectTrend;
  TransactionStats Transactions;
};

}  // namespace vexlon::stats
