// The aggregator's transaction counters: what ended how, and how long answers
// took, in all, per NAS and per server.
#include <algorithm>
#include <array>
#include <mutex>
#include <tuple>

#include "stats/aggregator.hpp"

namespace vexlon::stats {
namespace {

using std::chrono::milliseconds;

// The upper edges of the histogram the page draws; the last bucket has none.
constexpr std::array<milliseconds, 14> kShownEdges = {
    milliseconds(1),    milliseconds(2),    milliseconds(5),     milliseconds(10),   milliseconds(20),
    milliseconds(50),   milliseconds(100),  milliseconds(200),   milliseconds(500),  milliseconds(1000),
    milliseconds(2000), milliseconds(5000), milliseconds(10000), milliseconds(30000)};
// Ties the 14 edges to kShownLatencyBuckets: one bucket per edge plus the open last one.
// TransactionSnapshot's loop and latency_buckets_ then stay the same length.
static_assert(kShownEdges.size() + 1 == kShownLatencyBuckets);

// upper_bound finds the first edge strictly above the latency, so a latency equal to an edge goes
// to the bucket after it. For example, exactly 2 ms gives 2 (2-5 ms), 999 µs gives 0, and anything
// at 30 s or more gives 14, the last.
size_t ShownBucketOf(util::Duration latency) {
  return static_cast<size_t>(std::upper_bound(kShownEdges.begin(), kShownEdges.end(), latency) - kShownEdges.begin());
}

// With neither a NAS-IP-Address nor a client address, the empty text is returned, and it is kept
// as a group key like any other.
std::string NASOf(const transaction::Transaction& tx) {
  if (!tx.nas_ip.empty()) return tx.nas_ip;
  if (tx.client.address) return tx.client.address->ToString();
  return {};
}

// The percentiles are read from the histogram buckets. When nothing was answered, all four are
// empty.
LatencySummary Summarize(std::string name, const LatencyHistogram& latencies, uint64_t answered, uint64_t unanswered,
                         uint64_t retransmissions) {
  LatencySummary s;
  s.Name = std::move(name);
  s.Answered = answered;
  s.Unanswered = unanswered;
  s.Retransmissions = retransmissions;
  s.P50 = latencies.Percentile(0.50);
  s.P95 = latencies.Percentile(0.95);
  s.P99 = latencies.Percentile(0.99);
  s.Max = latencies.Max();
  return s;
}

}  // namespace

void Aggregator::LatencyGroup::Add(const transaction::Transaction& tx) {
  // Every transmission after the first counts as a retransmission, and a transaction with no
  // transmissions adds none.
  retransmissions += tx.transmissions > 0 ? tx.transmissions - 1 : 0;
  // Only a transaction with a latency counts as answered and feeds the histogram, so the
  // percentiles describe answered requests alone.
  if (auto latency = tx.Latency()) {
    ++answered;
    latencies.Add(*latency);
  } else {
    ++unanswered;
  }
}

// A key already seen keeps its own group even past the cap. The returned reference points into the
// map, and later emplaces do not invalidate it.
Aggregator::LatencyGroup& Aggregator::GroupOf(LatencyGroups& groups, LatencyGroup& other, std::string_view key) {
  auto it = groups.find(key);
  if (it != groups.end()) return it->second;
  // A sender chooses its NAS-IP-Address: past the cap, new ones share a row.
  if (groups.size() >= kMaxLatencyGroups) return other;
  return groups.emplace(std::string(key), LatencyGroup{}).first->second;
}

// The texts and latency are built before the writer lock is taken, so snapshot readers wait only
// for the counter updates.
void Aggregator::AddTransaction(const transaction::Transaction& tx) {
  const std::string nas = NASOf(tx);
  const std::string server = tx.server.ToString();
  const std::optional<util::Duration> latency = tx.Latency();

  util::WriterLock lock(mu_);
  all_transactions_.Add(tx);
  GroupOf(nas_latency_, other_nas_latency_, nas).Add(tx);
  GroupOf(server_latency_, other_server_latency_, server).Add(tx);
  // Unanswered transactions never reach the shown histogram.
  if (latency) ++latency_buckets_[ShownBucketOf(*latency)];
}

// The groups ranked worst first (see TransactionStats), summarized; only the
// rows shown are summarized in full.
std::vector<LatencySummary> Aggregator::WorstGroups(const LatencyGroups& groups, const LatencyGroup& other) {
  // The pointers point into the maps the caller passes, so the ranking is valid only while the
  // caller holds mu_.
  struct Ranked {
    const std::string* name;  // null: the other group
    const LatencyGroup* group;
    bool lost;                // more than one in twenty unanswered
    double unanswered_share;  // ranks the lost
    util::Duration p95;       // ranks the others
    uint64_t total;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(groups.size() + 1);
  auto rank = [&ranked](const std::string* name, const LatencyGroup& g) {
    const uint64_t total = g.answered + g.unanswered;
    // Empty groups are skipped. The other group stays empty until the cap is reached.
    if (total == 0) return;
    // Take 100 transactions: the rank is 95. With 96 answered, the row is not lost and p95 is
    // AtRank(95). With 94 answered, rank 95 falls among the unanswered, so the row is lost.
    const uint64_t at = LatencyHistogram::RankOf(0.95, total);
    Ranked r{name, &g, at > g.answered, static_cast<double>(g.unanswered) / static_cast<double>(total), {}, total};
    if (!r.lost) r.p95 = g.latencies.AtRank(at).value_or(util::Duration::zero());
    ranked.push_back(r);
  };
  for (const auto& [name, group] : groups) rank(&name, group);
  rank(nullptr, other);

  auto worse = [](const Ranked& a, const Ranked& b) {
    // Lost rows come first, by higher unanswered share; the rest come by higher p95. Ties go to
    // the larger total, then to the lower name, so the order does not depend on the map's
    // iteration order.
    if (a.lost != b.lost) return a.lost;
    const std::string_view a_name = a.name ? std::string_view(*a.name) : kOtherGroup;
    const std::string_view b_name = b.name ? std::string_view(*b.name) : kOtherGroup;
    if (a.lost) return std::tie(b.unanswered_share, b.total, a_name) < std::tie(a.unanswered_share, a.total, b_name);
    return std::tie(b.p95, b.total, a_name) < std::tie(a.p95, a.total, b_name);
  };
  const size_t keep = std::min(ranked.size(), kLatencyRows);
  // Only the first keep rows are sorted, and only those are summarized.
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep), ranked.end(), worse);
  std::vector<LatencySummary> rows;
  rows.reserve(keep);
  for (size_t i = 0; i < keep; ++i) {
    const Ranked& r = ranked[i];
    rows.push_back(Summarize(r.name ? *r.name : std::string(kOtherGroup), r.group->latencies, r.group->answered,
                             r.group->unanswered, r.group->retransmissions));
  }
  return rows;
}

// Under the shared lock, by Snapshot.
TransactionStats Aggregator::TransactionSnapshot() const {
  TransactionStats out;
  const LatencyGroup& all = all_transactions_;
  out.All = Summarize("all", all.latencies, all.answered, all.unanswered, all.retransmissions);
  out.ByNAS = WorstGroups(nas_latency_, other_nas_latency_);
  out.ByServer = WorstGroups(server_latency_, other_server_latency_);
  auto count = [](const LatencyGroups& groups, const LatencyGroup& other) {
    // The other group counts as a row only once it holds a transaction, the same test that lets it
    // into the ranked lists.
    return groups.size() + (other.answered + other.unanswered > 0 ? 1 : 0);
  };
  out.NASCount = count(nas_latency_, other_nas_latency_);
  out.ServerCount = count(server_latency_, other_server_latency_);
  out.Histogram.reserve(kShownLatencyBuckets);
  for (size_t i = 0; i < kShownLatencyBuckets; ++i) {
    // The last bucket has no edge, so Duration::max() stands for "and more".
    const util::Duration below = i < kShownEdges.size() ? util::Duration(kShownEdges[i]) : util::Duration::max();
    out.Histogram.push_back(LatencyBucket{below, latency_buckets_[i]});
  }
  return out;
}

}  // namespace vexlon::stats
