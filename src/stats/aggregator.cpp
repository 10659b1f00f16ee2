/*
 * Keeps running packet statistics under mu_: counts per code, accept, reject and challenge totals,
 * reject reasons, NAS counts and one bucket per second of arrivals, trimmed to kKeepSeconds;
 * Snapshot reads them under a shared lock into a ranked report. Add looks up and renders
 * attributes before taking the write lock, so the locked part only bumps counters. NAS keys that
 * are dotted IPv4 are stored as numbers in nas_v4_ and all others as text in nas_text_, so the
 * common case neither allocates nor prints.
 */
#include "stats/aggregator.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace vexlon::stats {
namespace {

using radius::AttrType;

// Division rounding towards minus infinity: FloorDiv(-61, 60) is -2 where C++ division gives -1,
// so second -61 falls in the minute starting at -120.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Whether a whole second lies before the instant sec + nanos.
bool SecondBefore(int64_t second, int64_t sec, uint32_t nanos) { return second < sec || (second == sec && nanos > 0); }

// to − from, saturated at the Duration limits when the seconds would overflow as nanoseconds, as
// with a zero start time.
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
  // Only an IPv4 or IPv6 attribute whose decoded address has a V4Value is numeric; any other type
  // falls back to its text in Add.
  if (radius::IsIPv4Type(a.DataType())) {
    if (auto ip = a.IPAddrVal()) return ip->V4Value();
  } else if (a.DataType() == AttrType::IPv6Addr) {
    if (auto ip = a.IPv6AddrVal()) return ip->V4Value();
  }
  return std::nullopt;
}

// The text is accepted only when the parsed address prints back as exactly that text, so printing
// the stored number in Snapshot reproduces the key unchanged; other texts stay text keys.
std::optional<uint32_t> DottedValue(std::string_view text) {
  auto ip = util::IPAddr::Parse(text);
  if (!ip) return std::nullopt;
  auto v = ip->V4Value();
  if (v && ip->ToString() == text) return v;
  return std::nullopt;
}

// Orders by descending Count and keeps the first keep entries; partial_sort avoids sorting the
// whole list when only the top few are kept. The order among equal counts is not specified.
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

Aggregator::Aggregator(const util::Timestamp& start_time) : start_time_(start_time) {}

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
  std::optional<uint32_t> nas_v4;
  std::string nas_text;
  // The NAS key is the attribute's numeric IPv4 value, else its text (turned into a number when it
  // is canonical dotted IPv4), else the packet's source address.
  if (nas != nullptr) {
    nas_v4 = DottedValue(*nas);
    if (!nas_v4) {
      radius::ValueTextBuffer scratch;
      nas_text = nas->ValueText(scratch);
      if (!nas_text.empty()) {
        nas_v4 = DottedValue(nas_text);
        // At most one of nas_v4 and nas_text is set, so the counting below uses a single key.
        if (nas_v4) nas_text.clear();
      }
    }
  }
  if (!nas_v4 && nas_text.empty()) {
    if (auto src = packet.SrcIP()) {
      nas_v4 = src->V4Value();
      if (!nas_v4) nas_text = src->ToString();
    }
  }
  radius::ValueTextBuffer reason_scratch;
  std::string_view reason;
  // Only rejects need a reason; a reject without a non-empty Reply-Message is counted under
  // kNoReason.
  if (code == radius::code::kAccessReject) {
    if (const radius::AVP* msg = packet.Get("Reply-Message")) reason = msg->ValueText(reason_scratch);
    if (reason.empty()) reason = kNoReason;
  }
  // A packet without a time counts in the current second instead of at the epoch.
  const util::Timestamp t = packet.Time().IsZero() ? util::Timestamp::Now() : packet.Time();

  util::WriterLock lock(mu_);
  ++total_packets_;
  ++packet_types_[code];
  switch (code) {
    case radius::code::kAccessAccept:
      ++auth_accepts_;
      break;
    case radius::code::kAccessReject:
      ++auth_rejects_;
      CountText(reject_reasons_, reason);
      break;
    case radius::code::kAccessChallenge:
      ++auth_challenges_;
      break;
    default:
      break;
  }
  if (nas_v4) {
    ++nas_v4_[*nas_v4];
  } else if (!nas_text.empty()) {
    CountText(nas_text_, nas_text);
  }

  const int64_t second = t.UnixSeconds();
  // Packets in the same second share the newest bucket.
  if (!rate_buckets_.empty() && rate_buckets_.back().second == second) {
    ++rate_buckets_.back().count;
  } else {
    rate_buckets_.push_back({second, 1});
  }
  // A bucket is dropped once its whole second lies before the instant kKeepSeconds before t: at t
  // = 1000.5 the bucket for second 1000 − kKeepSeconds goes, and at t = 1000.0 it stays.
  const int64_t cutoff = second - kKeepSeconds;
  while (!rate_buckets_.empty() && SecondBefore(rate_buckets_.front().second, cutoff, t.Nanos())) {
    rate_buckets_.pop_front();
  }
}

Snapshot Aggregator::Snapshot(int64_t active_sessions) const {
  return Snapshot(active_sessions, util::Timestamp::Now());
}

Snapshot Aggregator::Snapshot(int64_t active_sessions, const util::Timestamp& now) const {
  stats::Snapshot out;
  util::ReaderLock lock(mu_);
  out.Uptime = Since(start_time_, now);
  out.TotalPackets = total_packets_;
  out.AuthAccepts = auth_accepts_;
  out.AuthRejects = auth_rejects_;
  out.AuthChallenges = auth_challenges_;
  out.ActiveSessions = active_sessions;

  uint64_t recent = 0;
  const int64_t rate_cutoff = now.UnixSeconds() - kRateWindowSeconds;
  // Sums the buckets from newest back, stopping at the first one before the window; Rate divides
  // by the whole window even when the aggregator is younger than it.
  for (auto it = rate_buckets_.rbegin(); it != rate_buckets_.rend(); ++it) {
    if (SecondBefore(it->second, rate_cutoff, now.Nanos())) break;
    recent += it->count;
  }
  out.Rate = static_cast<double>(recent) / static_cast<double>(kRateWindowSeconds);

  // packet_types_ is indexed by code; codes with a zero count are left out.
  for (size_t c = 0; c < packet_types_.size(); ++c) {
    if (packet_types_[c] == 0) continue;
    const auto pc = static_cast<radius::PacketCode>(c);
    out.PacketTypes.push_back({pc, radius::PacketCodeString(pc), packet_types_[c]});
  }
  SortByCount(out.PacketTypes, out.PacketTypes.size());

  // Rank first and print only the addresses that make the list.
  struct NASEntry {
    uint64_t Count;
    uint32_t v4;
    const std::string* text;
  };
  // Entries point at the map's strings instead of copying them, and numeric keys are printed only
  // for the kTopEntries that survive the ranking.
  std::vector<NASEntry> nas;
  nas.reserve(nas_v4_.size() + nas_text_.size());
  for (const auto& [v4, count] : nas_v4_) nas.push_back({count, v4, nullptr});
  for (const auto& [text, count] : nas_text_) nas.push_back({count, 0, &text});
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
  reasons.reserve(reject_reasons_.size());
  for (const auto& [text, count] : reject_reasons_) reasons.push_back({count, &text});
  SortByCount(reasons, kTopEntries);
  out.TopRejectReasons.reserve(reasons.size());
  for (const ReasonEntry& e : reasons) out.TopRejectReasons.push_back({*e.text, e.Count});

  // With no buckets the trend stays empty.
  if (!rate_buckets_.empty()) {
    // Whole minutes of the absolute time line, whatever the local zone.
    const int64_t last_minute = FloorDiv(now.UnixSeconds(), 60) * 60;
    const int64_t first_minute = last_minute - static_cast<int64_t>(kTrendMinutes - 1) * 60;
    out.RejectTrend.resize(kTrendMinutes);
    for (size_t i = 0; i < kTrendMinutes; ++i) {
      out.RejectTrend[i].Time = util::Timestamp::FromUnixLocal(first_minute + static_cast<int64_t>(i) * 60);
    }
    for (const RateBucket& b : rate_buckets_) {
      const int64_t minute = FloorDiv(b.second, 60) * 60;
      // Buckets older than the window, or stamped after now's minute, are left out.
      if (minute < first_minute || minute > last_minute) continue;
      out.RejectTrend[static_cast<size_t>((minute - first_minute) / 60)].Count += b.count;
    }
  }
  out.Transactions = TransactionSnapshot();
  return out;
}

}  // namespace vexlon::stats
