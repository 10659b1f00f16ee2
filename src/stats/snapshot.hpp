#pragma once
// A self-contained copy of the traffic statistics, for the dashboard.
#include <cstdint>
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
};

}  // namespace vexlon::stats
