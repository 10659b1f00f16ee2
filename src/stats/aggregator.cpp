#include "stats/aggregator.hpp"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace vexlon::stats {
namespace {

using radius::AttrType;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Whether a whole second lies before the instant sec + nanos.
bool SecondBefore(int64_t second, int64_t sec, uint32_t nanos) {
  return second < sec || (second == sec && nanos > 0);
}

util::Duration Since(const util::Timestamp& from, const util::Timestamp& to) {
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000000000 - 1;
  const int64_t secs = to.UnixSeconds() - from.UnixSeconds();
  if (secs > kLimit) return util::Duration::max();
  if (secs < -kLimit) return util::Duration::min();
  return util::Duration(secs * 1000000000 + (int64_t{to.Nanos()} - int64_t{from.Nanos()}));
}

// The address text an attribute shows, when it is a dotted IPv4 text: such NAS
// keys are counted by number.
std::optional<uint32_t> DottedValue(const radius::AVP& a) {
  if (radius::IsIPv4Type(a.DataType())) {
    if (auto ip = a.IPAddrVal()) return ip->v4_value();
  } else if (a.DataType() == AttrType::IPv6Addr) {
    if (auto ip = a.IPv6AddrVal()) return ip->v4_value();
  }
  return std::nullopt;
}

std::optional<uint32_t> DottedValue(std::string_view text) {
  auto ip = util::IPAddr::Parse(text);
  if (!ip) return std::nullopt;
  auto v = ip->v4_value();
  if (v && ip->ToString() == text) return v;
  return std::nullopt;
}

std::string_view TextOf(const radius::AVP& a, std::string& scratch) {
  if (radius::IsStringType(a.DataType())) return a.StringVal();
  scratch.clear();
  a.AppendStringValue(scratch);
  return scratch;
}

template <class Entry>
void SortByCount(std::vector<Entry>& v, size_t keep) {
  auto more = [](const Entry& a, const Entry& b) { return a.Count > b.Count; };
  if (v.size() > keep) {
    std::partial_sort(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(keep), v.end(), more);
    v.resize(keep);
  } else {
    std::sort(v.begin(), v.end(), more);
  }
}

}  // namespace

Aggregator::Aggregator() : Aggregator(util::Timestamp::Now()) {}

Aggregator::Aggregator(const util::Timestamp& startTime) : startTime_(startTime) {}

void Aggregator::CountText(TextCounts& counts, std::string_view key) {
  auto it = counts.find(key);
  if (it == counts.end()) {
    counts.emplace(std::string(key), 1);
  } else {
    ++it->second;
  }
}

void Aggregator::Add(const radius::Packet& packet) {
  // The packet is immutable: its attributes are looked up before taking the lock.
  const radius::PacketCode code = packet.Code();
  const radius::AVP* nas = packet.Get("NAS-IP-Address");
  std::optional<uint32_t> nasV4;
  std::string nasText;
  if (nas != nullptr) {
    nasV4 = DottedValue(*nas);
    if (!nasV4) {
      std::string scratch;
      nasText = TextOf(*nas, scratch);
      if (!nasText.empty()) {
        nasV4 = DottedValue(nasText);
        if (nasV4) nasText.clear();
      }
    }
  }
  if (!nasV4 && nasText.empty()) {
    if (auto src = packet.SrcIP()) {
      nasV4 = src->v4_value();
      if (!nasV4) nasText = src->ToString();
    }
  }
  std::string reasonScratch;
  std::string_view reason;
  if (code == radius::code::AccessReject) {
    if (const radius::AVP* msg = packet.Get("Reply-Message")) reason = TextOf(*msg, reasonScratch);
    if (reason.empty()) reason = kNoReason;
  }
  const util::Timestamp t = packet.Time().IsZero() ? util::Timestamp::Now() : packet.Time();

  std::unique_lock lock(mu_);
  ++totalPackets_;
  ++packetTypes_[code];
  switch (code) {
    case radius::code::AccessAccept:
      ++authAccepts_;
      break;
    case radius::code::AccessReject:
      ++authRejects_;
      CountText(rejectReasons_, reason);
      break;
    case radius::code::AccessChallenge:
      ++authChallenges_;
      break;
    default:
      break;
  }
  if (nasV4) {
    ++nasV4_[*nasV4];
  } else if (!nasText.empty()) {
    CountText(nasText_, nasText);
  }

  const int64_t second = t.UnixSeconds();
  if (!rateBuckets_.empty() && rateBuckets_.back().second == second) {
    ++rateBuckets_.back().count;
  } else {
    rateBuckets_.push_back({second, 1});
  }
  const int64_t cutoff = second - kKeepSeconds;
  while (!rateBuckets_.empty() && SecondBefore(rateBuckets_.front().second, cutoff, t.Nanos())) {
    rateBuckets_.pop_front();
  }
}

Snapshot Aggregator::Snapshot(int64_t activeSessions) const {
  return Snapshot(activeSessions, util::Timestamp::Now());
}

Snapshot Aggregator::Snapshot(int64_t activeSessions, const util::Timestamp& now) const {
  stats::Snapshot out;
  std::shared_lock lock(mu_);
  out.Uptime = Since(startTime_, now);
  out.TotalPackets = totalPackets_;
  out.AuthAccepts = authAccepts_;
  out.AuthRejects = authRejects_;
  out.AuthChallenges = authChallenges_;
  out.ActiveSessions = activeSessions;

  uint64_t recent = 0;
  const int64_t rateCutoff = now.UnixSeconds() - kRateWindowSeconds;
  for (auto it = rateBuckets_.rbegin(); it != rateBuckets_.rend(); ++it) {
    if (SecondBefore(it->second, rateCutoff, now.Nanos())) break;
    recent += it->count;
  }
  out.Rate = static_cast<double>(recent) / static_cast<double>(kRateWindowSeconds);

  for (size_t c = 0; c < packetTypes_.size(); ++c) {
    if (packetTypes_[c] == 0) continue;
    const auto pc = static_cast<radius::PacketCode>(c);
    out.PacketTypes.push_back({pc, radius::PacketCodeString(pc), packetTypes_[c]});
  }
  SortByCount(out.PacketTypes, out.PacketTypes.size());

  // Rank first and print only the addresses that make the list.
  struct NASEntry {
    uint64_t Count;
    uint32_t v4;
    const std::string* text;
  };
  std::vector<NASEntry> nas;
  nas.reserve(nasV4_.size() + nasText_.size());
  for (const auto& [v4, count] : nasV4_) nas.push_back({count, v4, nullptr});
  for (const auto& [text, count] : nasText_) nas.push_back({count, 0, &text});
  SortByCount(nas, kTopEntries);
  out.TopNAS.reserve(nas.size());
  for (const NASEntry& e : nas) {
    out.TopNAS.push_back({e.text ? *e.text : util::IPAddr::V4(e.v4).ToString(), e.Count});
  }

  struct ReasonEntry {
    uint64_t Count;
    const std::string* text;
  };
  std::vector<ReasonEntry> reasons;
  reasons.reserve(rejectReasons_.size());
  for (const auto& [text, count] : rejectReasons_) reasons.push_back({count, &text});
  SortByCount(reasons, kTopEntries);
  out.TopRejectReasons.reserve(reasons.size());
  for (const ReasonEntry& e : reasons) out.TopRejectReasons.push_back({*e.text, e.Count});

  if (!rateBuckets_.empty()) {
    // Whole minutes of the absolute time line, whatever the local zone.
    const int64_t lastMinute = FloorDiv(now.UnixSeconds(), 60) * 60;
    const int64_t firstMinute = lastMinute - static_cast<int64_t>(kTrendMinutes - 1) * 60;
    out.RejectTrend.resize(kTrendMinutes);
    for (size_t i = 0; i < kTrendMinutes; ++i) {
      out.RejectTrend[i].Time = util::Timestamp::FromUnixLocal(firstMinute + static_cast<int64_t>(i) * 60);
    }
    for (const RateBucket& b : rateBuckets_) {
      const int64_t minute = FloorDiv(b.second, 60) * 60;
      if (minute < firstMinute || minute > lastMinute) continue;
      out.RejectTrend[static_cast<size_t>((minute - firstMinute) / 60)].Count += b.count;
    }
  }
  return out;
}

}  // namespace vexlon::stats
