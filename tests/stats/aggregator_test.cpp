// Traffic statistics from real packets: counters, top lists, rate and trend.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "stats/aggregator.hpp"
#include "support/radius_message.hpp"

namespace vexlon::stats {
namespace {

namespace code = radius::code;
using testing::Message;

// kT0 is 28333334 × 60, so minute buckets start at kT0 + k·60, and the trend tests can name bucket
// starts as exact offsets from it.
constexpr int64_t kT0 = 1700000040;  // a whole minute of UTC

// Test times are whole seconds since the epoch plus optional nanoseconds, e.g. At(kT0 + 90,
// 500000000) is 90.5 s after kT0.
util::Timestamp At(int64_t unix_seconds, int64_t nanos = 0) {
  return util::Timestamp::FromUnixLocal(unix_seconds, nanos);
}

// Adds up all trend buckets, so a test can ask whether a packet is still inside the trend window
// without knowing which bucket holds it.
uint64_t TrendTotal(const Snapshot& s) {
  uint64_t n = 0;
  for (const auto& b : s.RejectTrend) n += b.Count;
  return n;
}

TEST(Aggregator, FreshSnapshotIsEmpty) {
  Aggregator a(At(kT0));
  // The first argument comes back as ActiveSessions and the second is the snapshot's now, so
  // Uptime is now minus the start: 90 s plus 500,000,000 ns gives 90500 ms.
  Snapshot s = a.Snapshot(7, At(kT0 + 90, 500000000));
  EXPECT_EQ(s.Uptime, std::chrono::milliseconds(90500));
  EXPECT_EQ(s.TotalPackets, 0u);
  EXPECT_EQ(s.Rate, 0.0);
  EXPECT_TRUE(s.PacketTypes.empty());
  EXPECT_EQ(s.AuthAccepts + s.AuthRejects + s.AuthChallenges, 0u);
  EXPECT_TRUE(s.TopNAS.empty());
  EXPECT_TRUE(s.TopRejectReasons.empty());
  EXPECT_EQ(s.ActiveSessions, 7);
  // With no packets at all the trend has no buckets, whereas OldTrafficGivesAllZeroBuckets expects
  // fifteen zero buckets after old packets.
  EXPECT_TRUE(s.RejectTrend.empty());
}

TEST(Aggregator, DefaultStartIsNow) {
  const auto before = util::Timestamp::Now();
  Aggregator a;
  EXPECT_GE(a.StartTime(), before);
  // Without a time argument the snapshot takes the present, so Uptime cannot be negative.
  EXPECT_GE(a.Snapshot(0).Uptime, util::Duration::zero());
}

struct ReasonCase {
  std::string name;
  std::vector<Message> packets;
  // An empty map means no reject reason may be listed.
  std::map<std::string, uint64_t> want;
};

class RejectReasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(RejectReasons, CountUnderFirstReplyMessage) {
  Aggregator a;
  for (const Message& m : GetParam().packets) a.Add(*m.Build());
  std::map<std::string, uint64_t> got;
  // The reasons go into a map, so the check ignores the order of the top list and compares only
  // reason and count.
  for (const auto& r : a.Snapshot(0).TopRejectReasons) got[r.Reason] = r.Count;
  EXPECT_EQ(got, GetParam().want);
}

// A missing and an empty Reply-Message count alike as "(no reason given)", a second Reply-Message
// is ignored, and only Access-Reject packets contribute, whatever text the other codes carry.
INSTANTIATE_TEST_SUITE_P(
    Table, RejectReasons,
    ::testing::Values(
        ReasonCase{"ReplyMessage", {Message(code::kAccessReject).Reply("Bad password")}, {{"Bad password", 1}}},
        ReasonCase{"NoReplyMessage", {Message(code::kAccessReject)}, {{"(no reason given)", 1}}},
        ReasonCase{"EmptyReplyMessage", {Message(code::kAccessReject).Reply("")}, {{"(no reason given)", 1}}},
        ReasonCase{"OnlyTheFirstOfTwo", {Message(code::kAccessReject).Reply("first").Reply("second")}, {{"first", 1}}},
        ReasonCase{"OtherCodesNever",
                   {Message(code::kAccessAccept).Reply("Welcome"), Message(code::kAccessChallenge).Reply("PIN?"),
                    Message(code::kAccountingRequest).Reply("x")},
                   {}},
        ReasonCase{"Repeated",
                   {Message(code::kAccessReject).Reply("a"), Message(code::kAccessReject).Reply("b"),
                    Message(code::kAccessReject).Reply("a")},
                   {{"a", 2}, {"b", 1}}}),
    [](const auto& param_info) { return param_info.param.name; });

struct NASCase {
  std::string name;
  Message packet;
  std::string want;  // "" = no NAS counted
};

class NASKey : public ::testing::TestWithParam<NASCase> {};

// A packet without any NAS still counts in TotalPackets, which is checked before the NAS list.
TEST_P(NASKey, ComesFromAttributeElseSource) {
  Aggregator a;
  a.Add(*GetParam().packet.Build());
  Snapshot s = a.Snapshot(0);
  EXPECT_EQ(s.TotalPackets, 1u);
  if (GetParam().want.empty()) {
    EXPECT_TRUE(s.TopNAS.empty());
  } else {
    ASSERT_EQ(s.TopNAS.size(), 1u);
    EXPECT_EQ(s.TopNAS[0].IP, GetParam().want);
    EXPECT_EQ(s.TopNAS[0].Count, 1u);
  }
}

// NAS-IP-Address wins over the source; an IPv4-mapped IPv6 source is listed in IPv4 form; a
// NAS-IP-Address (type 4) with only two value bytes is listed as "<nil>", and the source is not
// used in its place.
INSTANTIATE_TEST_SUITE_P(
    Table, NASKey,
    ::testing::Values(NASCase{"Attribute", Message(code::kAccessRequest).NAS("10.0.0.1").From("192.0.2.7"), "10.0.0.1"},
                      NASCase{"Source", Message(code::kAccessRequest).From("192.0.2.7"), "192.0.2.7"},
                      NASCase{"IPv6Source", Message(code::kAccessRequest).From("2001:db8::7"), "2001:db8::7"},
                      NASCase{"MappedSource", Message(code::kAccessRequest).From("::ffff:192.0.2.8"), "192.0.2.8"},
                      NASCase{"ShortAttributeShowsNil", Message(code::kAccessRequest).Raw(4, {10, 0}).From("192.0.2.7"),
                              "<nil>"},
                      NASCase{"Neither", Message(code::kAccessRequest), ""}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(Aggregator, SameNASByAttributeAndBySourceIsOneEntry) {
  Aggregator a;
  a.Add(*Message(code::kAccessRequest).NAS("10.0.0.1").Build());
  a.Add(*Message(code::kAccessAccept).From("10.0.0.1").Build());
  a.Add(*Message(code::kAccessAccept).From("::ffff:10.0.0.1").Build());
  Snapshot s = a.Snapshot(0);
  ASSERT_EQ(s.TopNAS.size(), 1u);
  EXPECT_EQ(s.TopNAS[0].IP, "10.0.0.1");
  EXPECT_EQ(s.TopNAS[0].Count, 3u);
}

TEST(Aggregator, TopListsKeepTheTenLargest) {
  Aggregator a;
  // NAS i sends i + 1 packets; reason i is given i + 1 times.
  for (int i = 0; i < 12; ++i) {
    // NAS 11 sends 12 packets and tops the list; NAS 0 and 1, with one and two packets, fall below
    // the ten kept.
    for (int k = 0; k <= i; ++k) a.Add(*Message(code::kAccessRequest).NAS("10.0.0." + std::to_string(i)).Build());
  }
  for (int i = 0; i < 11; ++i) {
    // Reason 10 is given 11 times and comes first; reason 0, given once, is the one left out.
    for (int k = 0; k <= i; ++k) a.Add(*Message(code::kAccessReject).Reply("reason " + std::to_string(i)).Build());
  }
  Snapshot s = a.Snapshot(0);
  ASSERT_EQ(s.TopNAS.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    // Both lists are sorted by falling count: entry i is NAS 11 - i with 12 - i packets.
    EXPECT_EQ(s.TopNAS[i].IP, "10.0.0." + std::to_string(11 - i));
    EXPECT_EQ(s.TopNAS[i].Count, 12 - i);
  }
  ASSERT_EQ(s.TopRejectReasons.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(s.TopRejectReasons[i].Reason, "reason " + std::to_string(10 - i));
    EXPECT_EQ(s.TopRejectReasons[i].Count, 11 - i);
  }
}

TEST(Aggregator, CountsEveryCodeAndAuthOutcome) {
  Aggregator a;
  // Twenty-one packets in all (6 + 3 + 2 + 1 + 5 + 4); code 99 has no name of its own and is
  // listed as "Unknown-99".
  const std::pair<radius::PacketCode, int> sent[] = {
      {code::kAccessRequest, 6},   {code::kAccessAccept, 3},      {code::kAccessReject, 2},
      {code::kAccessChallenge, 1}, {code::kAccountingRequest, 5}, {99, 4},
  };
  for (auto [c, n] : sent) {
    for (int i = 0; i < n; ++i) a.Add(*Message(c).Build());
  }
  Snapshot s = a.Snapshot(0);
  EXPECT_EQ(s.TotalPackets, 21u);
  // Only Accept, Reject and Challenge feed the three auth counters; request and accounting packets
  // do not.
  EXPECT_EQ(s.AuthAccepts, 3u);
  EXPECT_EQ(s.AuthRejects, 2u);
  EXPECT_EQ(s.AuthChallenges, 1u);
  std::vector<std::pair<std::string, uint64_t>> types;
  for (const auto& t : s.PacketTypes) {
    EXPECT_EQ(t.Name, radius::PacketCodeString(t.Code));
    types.emplace_back(t.Name, t.Count);
  }
  // PacketTypes is ordered by falling count, so Unknown-99 with 4 sits between Accounting-Request
  // and Access-Accept.
  EXPECT_EQ(types, (std::vector<std::pair<std::string, uint64_t>>{{"Access-Request", 6},
                                                                  {"Accounting-Request", 5},
                                                                  {"Unknown-99", 4},
                                                                  {"Access-Accept", 3},
                                                                  {"Access-Reject", 2},
                                                                  {"Access-Challenge", 1}}));
}

struct RateCase {
  std::string name;
  std::vector<int64_t> offsets;  // packet times, in seconds after kT0
  // The snapshot time in milliseconds after kT0; the test splits it into seconds and nanoseconds.
  int64_t nowOffsetMillis;
  double want;
};

class Rate : public ::testing::TestWithParam<RateCase> {};

TEST_P(Rate, CountsTheLastFiveSeconds) {
  const RateCase& k = GetParam();
  // Each packet is stamped 250 ms into its second; Rate is the packets in the last five seconds
  // divided by five, e.g. ten packets at kT0 give 10 / 5 = 2.0.
  Aggregator a(At(kT0 - 3600));
  for (int64_t off : k.offsets) a.Add(*Message(code::kAccessRequest).At(At(kT0 + off, 250000000)).Build());
  // 500 becomes kT0 + 0 s and 500,000,000 ns; 0 becomes kT0 exactly.
  const auto now = At(kT0 + k.nowOffsetMillis / 1000, (k.nowOffsetMillis % 1000) * 1000000);
  EXPECT_DOUBLE_EQ(a.Snapshot(0, now).Rate, k.want);
}

// At now = kT0 + 0.5 s the seconds kT0 - 4 to kT0 hold five packets, 5 / 5 = 1.0; at now = kT0 the
// second kT0 - 5 joins, 6 / 5 = 1.2; a packet at kT0 + 30 lies after now and still counts, 2 / 5 =
// 0.4.
INSTANTIATE_TEST_SUITE_P(Table, Rate,
                         ::testing::Values(RateCase{"TenInOneSecond", std::vector<int64_t>(10, 0), 500, 2.0},
                                           // Whole seconds against a cutoff that is not: five seconds back
                                           // from mid-second leaves the fifth second out, from a whole
                                           // second keeps it in.
                                           RateCase{"MidSecondSpansFive", {-5, -4, -3, -2, -1, 0}, 500, 1.0},
                                           RateCase{"WholeSecondSpansSix", {-5, -4, -3, -2, -1, 0}, 0, 1.2},
                                           RateCase{"OldPacketsOnly", {-3600, -3599}, 0, 0.0},
                                           // Only the last bucket is compared: an older packet opens a new
                                           // bucket at the end, and the walk stops there.
                                           RateCase{"LateOldPacketHidesNewerBucket", {0, 0, -60}, 500, 0.0},
                                           RateCase{"FutureBucketsCount", {0, 30}, 500, 0.4}),
                         [](const auto& param_info) { return param_info.param.name; });

// Now is kT0 + 16 min 45 s, so the fifteen buckets are the minutes from kT0 + 2 min to kT0 + 16
// min; both packets in minute kT0 + 1 min, the one at 1 min 59 s included, lie before the first
// bucket.
TEST(Trend, FifteenMinutesOnTheAbsoluteTimeLine) {
  Aggregator a(At(kT0));
  // Every code counts; the first packet is 16 minutes before "now", the rest inside.
  a.Add(*Message(code::kAccessReject).At(At(kT0)).Build());
  a.Add(*Message(code::kAccessRequest).At(At(kT0 + 60)).Build());
  a.Add(*Message(code::kAccountingRequest).At(At(kT0 + 60 + 59)).Build());
  a.Add(*Message(code::kAccessAccept).At(At(kT0 + 5 * 60 + 1)).Build());
  for (int i = 0; i < 3; ++i) a.Add(*Message(code::kAccessRequest).At(At(kT0 + 16 * 60 + 30)).Build());
  const auto now = At(kT0 + 16 * 60 + 45, 123);
  Snapshot s = a.Snapshot(0, now);

  ASSERT_EQ(s.RejectTrend.size(), 15u);
  const int64_t first = kT0 + 2 * 60;
  // Bucket i starts at first + 60·i, a whole minute, even though now carries 45 s and 123 ns.
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(s.RejectTrend[i].Time.UnixSeconds(), first + static_cast<int64_t>(i) * 60);
  std::vector<uint64_t> counts;
  for (const auto& b : s.RejectTrend) counts.push_back(b.Count);
  // kT0 + 60 is 15 minutes back: outside. kT0 + 5m1s is bucket 3, now's minute bucket 14.
  EXPECT_EQ(counts, (std::vector<uint64_t>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
}

// Hour-old packets still feed the totals and the reject counter, but neither the rate nor any of
// the fifteen trend buckets.
TEST(Trend, OldTrafficGivesAllZeroBuckets) {
  Aggregator a;
  const auto hour_ago = At(util::Timestamp::Now().UnixSeconds() - 3600);
  for (int i = 0; i < 4; ++i) a.Add(*Message(code::kAccessReject).At(hour_ago).Build());
  Snapshot s = a.Snapshot(0);
  EXPECT_EQ(s.TotalPackets, 4u);
  EXPECT_EQ(s.AuthRejects, 4u);
  EXPECT_EQ(s.Rate, 0.0);
  ASSERT_EQ(s.RejectTrend.size(), 15u);
  EXPECT_EQ(TrendTotal(s), 0u);
}

TEST(Trend, NewPacketTrimsBucketsOlderThanFifteenMinutes) {
  Aggregator a(At(kT0));
  a.Add(*Message(code::kAccessRequest).At(At(kT0)).Build());
  // Five minutes later the first packet is still in the trend...
  EXPECT_EQ(TrendTotal(a.Snapshot(0, At(kT0 + 300))), 1u);
  // ...until a packet 15 minutes and a second newer drops its bucket.
  a.Add(*Message(code::kAccessRequest).At(At(kT0 + 901)).Build());
  // Both snapshots use kT0 + 300, so the drop comes from the later Add and not from the snapshot's
  // window.
  EXPECT_EQ(TrendTotal(a.Snapshot(0, At(kT0 + 300))), 0u);
}

// The second packet is exactly 900 s after the first, so the kT0 bucket stays; one second more
// (kT0 + 901 above) removes it.
TEST(Trend, BucketExactlyFifteenMinutesOldIsKept) {
  Aggregator a(At(kT0));
  a.Add(*Message(code::kAccessRequest).At(At(kT0)).Build());
  a.Add(*Message(code::kAccessRequest).At(At(kT0 + 900)).Build());
  EXPECT_EQ(TrendTotal(a.Snapshot(0, At(kT0 + 300))), 1u);
}

TEST(Aggregator, ZeroTimePacketCountsNow) {
  Aggregator a;
  // A packet stamped with the zero Timestamp is counted at the present: one packet in five seconds
  // gives 1 / 5 = 0.2, and one lands in the trend.
  a.Add(*testing::Restamp(*Message(code::kAccessRequest).Build(), util::Timestamp()));
  Snapshot s = a.Snapshot(0);
  EXPECT_DOUBLE_EQ(s.Rate, 0.2);
  EXPECT_EQ(TrendTotal(s), 1u);
}

TEST(Aggregator, SnapshotsDuringAddsAreConsistent) {
  Aggregator a;
  std::vector<radius::PacketRef> packets;
  const radius::PacketCode codes[] = {code::kAccessRequest, code::kAccessAccept, code::kAccessReject,
                                      code::kAccessChallenge, code::kAccountingRequest};
  for (int i = 0; i < 500; ++i) {
    // The codes cycle through five values and the NAS through ten addresses, and every packet
    // carries Reply-Message "r".
    packets.push_back(Message(codes[i % 5]).NAS("10.0.0." + std::to_string(i % 10)).Reply("r").Build());
  }
  std::atomic<bool> done{false};
  std::thread reader([&] {
    uint64_t last = 0;
    while (!done.load()) {
      Snapshot s = a.Snapshot(0);
      uint64_t types = 0;
      for (const auto& t : s.PacketTypes) types += t.Count;
      // Each snapshot must be taken as one whole: the per-code counts add up to the total in that
      // same snapshot.
      EXPECT_EQ(types, s.TotalPackets);
      uint64_t nas = 0;
      for (const auto& n : s.TopNAS) nas += n.Count;
      // With only ten NAS addresses every NAS fits in the top ten, so their counts add up to the
      // total as well.
      EXPECT_EQ(nas, s.TotalPackets);
      // All rejects share the reason "r", so the single reason entry must equal AuthRejects.
      EXPECT_EQ(s.TopRejectReasons.empty() ? 0 : s.TopRejectReasons[0].Count, s.AuthRejects);
      // The total never goes down from one snapshot to the next.
      EXPECT_GE(s.TotalPackets, last);
      last = s.TotalPackets;
    }
  });
  for (int round = 0; round < 40; ++round) {
    for (const auto& p : packets) a.Add(*p);
  }
  done = true;
  reader.join();
  // 40 rounds of 500 packets make 20,000 once the writer has finished.
  EXPECT_EQ(a.Snapshot(0).TotalPackets, 40u * 500u);
}

// An ended transaction as the tracker hands it on: answered after latency_ms
// (none: unanswered), sent transmissions times.
transaction::Transaction Ended(std::string_view nas, std::string_view server, double latency_ms,
                               uint32_t transmissions = 1) {
  transaction::Transaction tx;
  tx.nas_ip = std::string(nas);
  tx.client = {util::IPAddr::Parse("192.0.2.1"), 40000};
  const auto colon = server.find(':');
  tx.server = {util::IPAddr::Parse(server.substr(0, colon)),
               static_cast<uint16_t>(std::stoi(std::string(server.substr(colon + 1))))};
  // Transmissions above one count as retransmissions: 3 transmissions add 2.
  tx.transmissions = transmissions;
  tx.first_seen = At(kT0);
  tx.last_sent = tx.first_seen;
  if (latency_ms >= 0) {
    tx.outcome = transaction::Outcome::Answered;
    // latency_ms becomes nanoseconds after first_seen: 0.5 ms gives 500,000 ns.
    tx.answered_at = util::Timestamp::UTC(tx.first_seen.UnixNanos() + static_cast<int64_t>(latency_ms * 1e6));
  } else {
    // A negative latency_ms, -1 in these tests, marks the transaction unanswered and sets no
    // answered_at.
    tx.outcome = transaction::Outcome::Unanswered;
  }
  return tx;
}

// Worst first: a NAS that loses more than one request in twenty, then the
// slowest at the 95th percentile; every count and percentile of a row.
TEST(TransactionStats, PerNASAndServerWorstFirst) {
  Aggregator a(At(kT0));
  for (int i = 0; i < 100; ++i) a.AddTransaction(Ended("10.0.0.1", "10.0.9.1:1812", 10));
  // 94 answers at 20 ms, then 6 at 400 ms: rank 95 of 100 already falls among the 400 ms ones. The
  // first three were sent twice, which makes three retransmissions.
  for (int i = 0; i < 100; ++i) a.AddTransaction(Ended("10.0.0.2", "10.0.9.1:1812", i < 94 ? 20 : 400, i < 3 ? 2 : 1));
  for (int i = 0; i < 10; ++i) a.AddTransaction(Ended("10.0.0.3", "10.0.9.2:1813", 1));
  a.AddTransaction(Ended("10.0.0.3", "10.0.9.2:1813", -1, 3));
  // No NAS-IP-Address: the client's address stands for the NAS.
  a.AddTransaction(Ended("", "10.0.9.2:1813", 5));
  const TransactionStats s = a.Snapshot(0).Transactions;

  auto names = [](const std::vector<LatencySummary>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.Name);
    return out;
  };
  EXPECT_EQ(names(s.ByNAS), (std::vector<std::string>{"10.0.0.3", "10.0.0.2", "10.0.0.1", "192.0.2.1"}));
  EXPECT_EQ(s.NASCount, 4u);
  ASSERT_EQ(s.ByNAS.size(), 4u);
  const LatencySummary& lossy = s.ByNAS[0];
  EXPECT_EQ(lossy.Answered, 10u);
  EXPECT_EQ(lossy.Unanswered, 1u);
  EXPECT_EQ(lossy.Retransmissions, 2u);
  EXPECT_EQ(lossy.P50, std::chrono::milliseconds(1)) << "percentiles of the answered";
  const LatencySummary& slow = s.ByNAS[1];
  EXPECT_EQ(slow.Answered, 100u);
  EXPECT_EQ(slow.Unanswered, 0u);
  EXPECT_EQ(slow.Retransmissions, 3u);
  EXPECT_EQ(slow.P50, std::chrono::milliseconds(20));
  EXPECT_EQ(slow.P95, std::chrono::milliseconds(400));
  EXPECT_EQ(slow.P99, std::chrono::milliseconds(400));
  EXPECT_EQ(slow.Max, std::chrono::milliseconds(400));
  EXPECT_EQ(s.ByNAS[2].P95, std::chrono::milliseconds(10));

  EXPECT_EQ(names(s.ByServer), (std::vector<std::string>{"10.0.9.2:1813", "10.0.9.1:1812"}))
      << "one request in twelve lost is worse than any latency";
  EXPECT_EQ(s.ServerCount, 2u);

  // Totals over all rows: 100 + 100 + 10 + 1 = 211 answered, 3 + 2 = 5 retransmissions.
  EXPECT_EQ(s.All.Answered, 211u);
  EXPECT_EQ(s.All.Unanswered, 1u);
  EXPECT_EQ(s.All.Retransmissions, 5u);
  EXPECT_EQ(s.All.Max, std::chrono::milliseconds(400));
}

// The page's histogram: fixed buckets from below 1 ms to 30 s and over, each
// holding the latencies from its lower edge to just below its upper one.
TEST(TransactionStats, HistogramBuckets) {
  // Eleven transactions, ten of them answered; the unanswered one lands in no bucket, so the
  // counts add up to ten.
  Aggregator a(At(kT0));
  for (double ms : {0.5, 0.999, 1.0, 1.5, 4.999, 5.0, 250.0, 29999.0, 30000.0, 45000.0}) {
    a.AddTransaction(Ended("10.0.0.1", "10.0.9.1:1812", ms));
  }
  a.AddTransaction(Ended("10.0.0.1", "10.0.9.1:1812", -1));
  const TransactionStats s = a.Snapshot(0).Transactions;
  ASSERT_EQ(s.Histogram.size(), kShownLatencyBuckets);
  const int64_t edges_ms[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 30000};
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(s.Histogram[i].Below, std::chrono::milliseconds(edges_ms[i])) << i;
  EXPECT_EQ(s.Histogram[14].Below, util::Duration::max());
  std::vector<uint64_t> counts;
  for (const auto& b : s.Histogram) counts.push_back(b.Count);
  // 0.5 and 0.999 fall below 1 ms; 1.0 and 1.5 in [1, 2); 4.999 in [2, 5); 5.0 in [5, 10); 250 in
  // [200, 500) at index 8; 29999 in [10000, 30000); 30000 and 45000 in the open last bucket.
  EXPECT_EQ(counts, (std::vector<uint64_t>{2, 2, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2}));
}

// A sender chooses its NAS-IP-Address: past 1,000 NAS the rest share a row.
TEST(TransactionStats, TheNumberOfRowsIsBounded) {
  Aggregator a(At(kT0));
  for (int i = 0; i < 1005; ++i) {
    a.AddTransaction(
        Ended("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), "10.0.9.1:1812", i < 1000 ? 1 : 900));
  }
  const TransactionStats s = a.Snapshot(0).Transactions;
  // The five late NAS count once, as the shared row, on top of the kMaxLatencyGroups that have
  // rows of their own.
  EXPECT_EQ(s.NASCount, kMaxLatencyGroups + 1);
  ASSERT_EQ(s.ByNAS.size(), kLatencyRows);
  EXPECT_EQ(s.ByNAS[0].Name, kOtherGroup) << "the slow ones came last and share the row";
  EXPECT_EQ(s.ByNAS[0].Answered, 5u);
  EXPECT_EQ(s.ByNAS[0].P50, std::chrono::milliseconds(900));
}

}  // namespace
}  // namespace vexlon::stats
