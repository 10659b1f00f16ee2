// Times, durations and byte totals of sessions built from real packets.
#include <gtest/gtest.h>

#include <chrono>

#include "session/correlator.hpp"
#include "support/radius_message.hpp"

namespace vexlon::session {
namespace {

namespace code = radius::code;
using std::chrono::seconds;
using testing::kInterimUpdate;
using testing::kStart;
using testing::kStop;
using testing::Message;

// Builds sessions from access and accounting packets stamped at times counted from kT0. It checks
// start and end times, the reported session time, how Duration falls back, how gigawords fold into
// 64-bit byte totals, and how repeated reports overwrite counters. Acct fixes user alice, id S1
// and the NAS, so every packet it builds within one correlator joins the same session.
constexpr int64_t kT0 = 1700000000;

Message Acct(uint32_t status, int64_t at) {
  return Message(code::kAccountingRequest, 1).User("alice").SessionId("S1").NAS("10.0.0.1").Status(status).AtUnix(at);
}

TEST(SessionTimes, StopSetsEndTimeCauseAndReportedDuration) {
  Correlator c;
  // The request at kT0 opens the session and fixes its start time; the later start record at kT0 +
  // 2 does not move it.
  c.Add(Message(code::kAccessRequest, 7).User("alice").NAS("10.0.0.1").AtUnix(kT0).Build());
  c.Add(Message(code::kAccessAccept, 7).User("alice").NAS("10.0.0.1").AtUnix(kT0 + 1).Build());
  c.Add(Acct(kStart, kT0 + 2).Build());
  const Session* s = c.Add(Acct(kStop, kT0 + 300).Cause(1).SessionTime(250).Build());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->State, StateEnded);
  EXPECT_EQ(s->StartTime.UnixSeconds(), kT0);
  EXPECT_EQ(s->EndTime.UnixSeconds(), kT0 + 300);
  EXPECT_EQ(s->TerminateCause, "User-Request");
  EXPECT_EQ(s->SessionTime, 250u);
  // The reported SessionTime of 250 s wins over end minus start, which is 300 s.
  EXPECT_EQ(s->Duration(), seconds(250));
}

TEST(SessionTimes, DurationFallsBackToStopThenToNow) {
  Session s;
  EXPECT_EQ(s.Duration(), util::Duration::zero()) << "no times at all";

  s.StartTime = util::Timestamp::FromUnixLocal(kT0, 250000000);
  const auto now = util::Timestamp::FromUnixLocal(kT0 + 90, 250000000);
  // With now given: 90 s since a start at kT0 + 0.25 s.
  EXPECT_EQ(s.Duration(now), seconds(90)) << "open session: time since start";
  // Without an argument the current clock is used, which is far past kT0.
  EXPECT_GT(s.Duration(), seconds(60)) << "the clock is far past the start";

  s.EndTime = util::Timestamp::FromUnixLocal(kT0 + 30, 750000000);
  // Ended: kT0 + 30.75 s minus kT0 + 0.25 s is 30.5 s, and now is ignored.
  EXPECT_EQ(s.Duration(now), std::chrono::milliseconds(30500)) << "ended: stop minus start";

  s.SessionTime = 7;
  EXPECT_EQ(s.Duration(now), seconds(7)) << "reported time wins";
}

TEST(SessionTimes, StopOnSessionStartedAtZeroTimeSaturates) {
  Session s;
  s.EndTime = util::Timestamp::FromUnixLocal(kT0);
  // The start is the zero time, so end minus start is too large, and Duration is clamped to
  // Duration::max().
  EXPECT_EQ(s.Duration(), util::Duration::max());
}

TEST(SessionTimes, StartKeepsExistingStartTime) {
  Correlator c;
  // The interim opens the session at kT0; a start arriving later keeps that start time.
  c.Add(Acct(kInterimUpdate, kT0).Build());
  const Session* s = c.Add(Acct(kStart, kT0 + 50).Build());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->StartTime.UnixSeconds(), kT0);
}

TEST(SessionTimes, StartFillsZeroStartTime) {
  Correlator c;
  // Packets built without a time carry the zero time.
  radius::PacketRef first = testing::Restamp(*Acct(kInterimUpdate, kT0).Build(), util::Timestamp());
  c.Add(first);
  const Session* s = c.Add(Acct(kStart, kT0 + 50).Build());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->StartTime.UnixSeconds(), kT0 + 50);
}

struct Counters {
  std::string name;
  // Gigawords count units of 2^32 bytes. 5 octets and 2 gigawords give 2 × 4294967296 + 5 =
  // 8589934597, and the largest pair gives exactly 2^64 − 1, so any pair of 32-bit values fits the
  // total.
  uint32_t octets, gigawords;
  uint64_t total;
};

class ByteTotals : public ::testing::TestWithParam<Counters> {};

TEST_P(ByteTotals, FoldGigawordsIntoBothDirections) {
  const Counters& k = GetParam();
  Correlator c;
  const Session* s = c.Add(Acct(kInterimUpdate, kT0)
                               .InOctets(k.octets)
                               .InGigawords(k.gigawords)
                               .OutOctets(k.octets)
                               .OutGigawords(k.gigawords)
                               .Build());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->TotalInputBytes(), k.total);
  EXPECT_EQ(s->TotalOutputBytes(), k.total);
}

INSTANTIATE_TEST_SUITE_P(Table, ByteTotals,
                         ::testing::Values(Counters{"Zero", 0, 0, 0}, Counters{"OctetsOnly", 5, 0, 5},
                                           Counters{"FiveAndTwoGigawords", 5, 2, 8589934597ull},
                                           Counters{"Largest", 0xffffffffu, 0xffffffffu, 0xffffffffffffffffull}),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(SessionCounters, EachReportReplacesThePrevious) {
  Correlator c;
  // The start reports 100 in, 200 out, 1 input gigaword and 10 s.
  c.Add(Acct(kStart, kT0).InOctets(100).OutOctets(200).SessionTime(10).InGigawords(1).Build());
  const Session* s = c.Add(Acct(kInterimUpdate, kT0 + 60).InOctets(40).SessionTime(70).Build());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->InputOctets, 40u);
  EXPECT_EQ(s->OutputOctets, 200u) << "not reported again: kept";
  // The interim does not report input gigawords again either, so the 1 from the start stays.
  EXPECT_EQ(s->InputGigawords, 1u);
  EXPECT_EQ(s->SessionTime, 70u);
}

TEST(SessionCounters, FirstOfRepeatedAttributesCounts) {
  Correlator c;
  // Repeated Status and InOctets: the first of each counts, so the session is active (Start, not
  // Stop) with 1 input octet.
  const Session* s = c.Add(Message(code::kAccountingRequest, 1)
                               .User("alice")
                               .SessionId("S1")
                               .Status(kStart)
                               .Status(kStop)
                               .InOctets(1)
                               .InOctets(2)
                               .Build());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->State, StateActive);
  EXPECT_EQ(s->InputOctets, 1u);
}

}  // namespace
}  // namespace vexlon::session
