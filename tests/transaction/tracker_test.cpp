/*
 * Tests of the request/answer tracker, driven by feeding built datagrams to Add with a packet
 * number and checking the PacketFacts it returns, then what TakeCompleted hands out, the Facts
 * log, Counts, Latencies and the effect of Finish. Each case builds a fresh Tracker from its own
 * TrackerOptions, so no state carries between cases. The helpers fix the addresses and ports, so
 * the identifier, the Authenticator fill, the packet code, the accounting attributes and the time
 * decide how each datagram is classified. A related or answer value is the packet number passed to
 * Add.
 */
#include "transaction/tracker.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/radius_message.hpp"

namespace vexlon::transaction {
namespace {

using testing::Message;

// Timestamps count nanoseconds, so a time in milliseconds is scaled by 1e6 and truncated: Ms(1.5)
// is 1'500'000 ns after the epoch.
util::Timestamp Ms(double ms) { return util::Timestamp::UTC(static_cast<int64_t>(ms * 1e6)); }

// A NAS at 10.0.0.1:5000 and a server at 10.0.0.2:1812.
Message Req(uint8_t id, uint8_t auth, double ms, radius::PacketCode code = 1) {
  // Two requests with the same identifier and auth fill build the same bytes, which the tracker
  // reads as a retransmission or a capture duplicate; a different fill makes a different request
  // on the same key.
  Message m(code, id);
  m.Auth(auth).User("alice").From("10.0.0.1").To("10.0.0.2").Ports(5000, 1812).At(Ms(ms));
  return m;
}
// Answers run in the opposite direction with a fixed Authenticator, so only the identifier, the
// code (2, 3 or 5 in these tests) and the time tell them apart.
Message Ans(uint8_t id, radius::PacketCode code, double ms) {
  Message m(code, id);
  m.Auth(0x55).From("10.0.0.2").To("10.0.0.1").Ports(1812, 5000).At(Ms(ms));
  return m;
}
// Code 4 with Acct-Session-Id, a status, NAS-IP-Address and attribute 41 (Acct-Delay-Time): the
// fields the accounting re-send key is built from.
Message AcctReq(uint8_t id, uint8_t auth, double ms, uint32_t delay) {
  Message m = Req(id, auth, ms, 4);
  m.SessionId("S1").Status(1).NAS("10.0.0.1").U32(41, delay);
  return m;
}

// One packet and what the tracker should say about it; -1 in related or either latency means the
// fact is absent, matching the -1 the ms lambda below returns for an empty optional.
struct Step {
  Message message;
  Role role;
  int related = -1;  // the step the packet relates to
  double latency_ms = -1;
  double latency_last_ms = -1;
};

// Options default unless a case sets them, as the eviction case does with max_open.
struct Case {
  std::string name;
  std::vector<Step> steps;
  TrackerOptions options = {};
};

// The cases put the default timeout at about ten seconds: an answer at 10 ms is copied as a
// duplicate response at 10005 but unmatched at 10011, and a request at 0 is forgotten by 10001. In
// the cap case with max_open 2, the retransmission at 200 makes request 1 the most recently sent,
// so request 3 at 300 evicts request 2; the answer at 500 then gives 500 ms from the first
// transmission and 300 ms from the one at 200.
TEST(Tracker, PairsRequestsWithTheirAnswers) {
  const std::vector<Case> cases = {
      {"an answer", {{Req(1, 0xa1, 0), Role::Request}, {Ans(1, 2, 30), Role::Answer, 0, 30, 30}}},
      {"a retransmission joins its transaction; both latencies",
       {{Req(1, 0xa1, 0), Role::Request},
        {Req(1, 0xa1, 1000), Role::Retransmission, 0},
        {Ans(1, 2, 1010), Role::Answer, 0, 1010, 10}}},
      {"the same datagram again at once is a capture duplicate, not a retransmission",
       {{Req(1, 0xa1, 0), Role::Request},
        {Req(1, 0xa1, 2), Role::Duplicate, 0},
        {Ans(1, 3, 40), Role::Answer, 0, 40, 40},
        {Ans(1, 3, 41), Role::Duplicate, 2}}},
      {"a different request on an unanswered key reuses its identifier; answers go newest first",
       {{Req(1, 0xa1, 0), Role::Request},
        {Req(1, 0xb2, 100), Role::ReusedIdentifier, 0},
        {Ans(1, 2, 150), Role::Answer, 1, 50, 50},
        {Ans(1, 3, 200), Role::Answer, 0, 200, 200},
        {Ans(1, 3, 300), Role::DuplicateResponse, 0}}},
      {"an answer with no request is unmatched", {{Ans(7, 2, 10), Role::Unmatched}}},
      {"a copy of the answer is a duplicate response for the timeout after the answer, then unmatched",
       {{Req(1, 0xa1, 0), Role::Request},
        {Ans(1, 2, 10), Role::Answer, 0, 10, 10},
        {Ans(1, 2, 10005), Role::DuplicateResponse, 0},
        {Ans(1, 2, 10011), Role::Unmatched}}},
      {"an answer of the wrong family answers nothing",
       {{Req(1, 0xa1, 0), Role::Request}, {Ans(1, 5, 10), Role::Unmatched}, {Ans(1, 2, 20), Role::Answer, 0, 20, 20}}},
      {"Status-Server is answered by an Access-Accept",
       {{Req(9, 0xa1, 0, 12), Role::Request}, {Ans(9, 2, 5), Role::Answer, 0, 5, 5}}},
      {"a request unanswered past the timeout is forgotten: a late answer is unmatched",
       {{Req(1, 0xa1, 0), Role::Request}, {Req(2, 0xb2, 10001), Role::Request}, {Ans(1, 2, 10002), Role::Unmatched}}},
      {"a retransmission puts off its own timeout, not an older request's",
       {{Req(1, 0xa1, 0), Role::Request},
        {Req(2, 0xb2, 1000), Role::Request},
        {Req(1, 0xa1, 5000), Role::Retransmission, 0},
        {Ans(2, 2, 11001), Role::Unmatched},
        {Ans(1, 2, 14000), Role::Answer, 0, 14000, 9000}}},
      {"past the cap, the request sent last the longest ago is evicted: a retransmission makes it new",
       {{Req(1, 0xa1, 0), Role::Request},
        {Req(2, 0xb2, 100), Role::Request},
        {Req(1, 0xa1, 200), Role::Retransmission, 0},
        {Req(3, 0xc3, 300), Role::Request},
        {Ans(2, 2, 400), Role::Unmatched},
        {Ans(1, 2, 500), Role::Answer, 0, 500, 300}},
       TrackerOptions{.max_open = 2}},
      {"within the timeout of the latest transmission a late answer still pairs",
       {{Req(1, 0xa1, 0), Role::Request},
        {Req(1, 0xa1, 9000), Role::Retransmission, 0},
        {Ans(1, 2, 15000), Role::Answer, 0, 15000, 6000}}},
      {"an accounting request re-sent with a new identifier and a higher delay joins the first",
       {{AcctReq(1, 0xa1, 0, 0), Role::Request},
        {AcctReq(2, 0xb2, 5000, 5), Role::Retransmission, 0},
        {Ans(2, 5, 5020), Role::Answer, 0, 5020, 20},
        {Ans(1, 5, 5030), Role::DuplicateResponse, 0}}},
      {"the same delay is no re-send: a new transaction",
       {{AcctReq(1, 0xa1, 0, 3), Role::Request}, {AcctReq(2, 0xb2, 100, 3), Role::Request}}},
      {"a record without addresses (a detail file) takes no part", {{Message(4, 1).User("alice"), Role::None}}},
  };
  // The step index doubles as the packet number, which is what the expected related values refer
  // to.
  for (const Case& c : cases) {
    Tracker tracker(c.options);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      const PacketFacts facts = tracker.Add(static_cast<int64_t>(i), step.message.Build());
      EXPECT_EQ(facts.role, step.role) << c.name << ", step " << i;
      EXPECT_EQ(facts.related, step.related) << c.name << ", step " << i;
      // Durations count nanoseconds, so dividing by 1e6 gives milliseconds comparable to the Step
      // fields.
      auto ms = [](const std::optional<util::Duration>& d) { return d ? static_cast<double>(d->count()) / 1e6 : -1; };
      EXPECT_DOUBLE_EQ(ms(facts.latency), step.latency_ms) << c.name << ", step " << i;
      EXPECT_DOUBLE_EQ(ms(facts.latency_last), step.latency_last_ms) << c.name << ", step " << i;
    }
  }
}

// An accounting request's re-send key is the first of each of its attributes,
// with NAS-IP-Address standing for the NAS, or NAS-Identifier without it.
TEST(Tracker, AccountingResendKeyTakesTheFirstOfEachAttribute) {
  // Each case builds two accounting requests whose only chance of being joined is the re-send key,
  // since their identifiers and Authenticators differ.
  struct ResendCase {
    std::string name;
    std::function<void(Message&)> first, second;
    Role second_role;
  };
  // A helper that adds one of each key attribute in order; the cases that repeat or reorder
  // attributes write their own lambdas.
  auto key = [](std::string_view session, std::string_view nas, uint32_t delay) {
    return [=](Message& m) { m.SessionId(session).Status(1).NAS(nas).U32(41, delay); };
  };
  const std::vector<ResendCase> cases = {
      {"the same key, a higher delay", key("S1", "10.0.0.1", 0), key("S1", "10.0.0.1", 5), Role::Retransmission},
      {"another NAS-IP-Address is another NAS", key("S1", "10.0.0.1", 0), key("S1", "10.0.0.9", 5), Role::Request},
      {"NAS-Identifier stands for an absent NAS-IP-Address",
       [](Message& m) { m.SessionId("S1").Status(1).Str(32, "nas-a").U32(41, 0); },
       [](Message& m) { m.SessionId("S1").Status(1).Str(32, "nas-a").U32(41, 5); }, Role::Retransmission},
      {"another NAS-Identifier", [](Message& m) { m.SessionId("S1").Status(1).Str(32, "nas-a").U32(41, 0); },
       [](Message& m) { m.SessionId("S1").Status(1).Str(32, "nas-b").U32(41, 5); }, Role::Request},
      {"a later Acct-Session-Id changes nothing", key("S1", "10.0.0.1", 0),
       [](Message& m) { m.SessionId("S1").SessionId("S2").Status(1).NAS("10.0.0.1").U32(41, 5); },
       Role::Retransmission},
      {"the first Acct-Session-Id decides", key("S1", "10.0.0.1", 0),
       [](Message& m) { m.SessionId("S2").SessionId("S1").Status(1).NAS("10.0.0.1").U32(41, 5); }, Role::Request},
      {"the first Acct-Delay-Time decides", key("S1", "10.0.0.1", 0),
       [](Message& m) { m.SessionId("S1").Status(1).U32(41, 0).U32(41, 5).NAS("10.0.0.1"); }, Role::Request},
      {"a later NAS-IP-Address changes nothing", key("S1", "10.0.0.1", 0),
       [](Message& m) { m.SessionId("S1").Status(1).NAS("10.0.0.1").NAS("10.0.0.9").U32(41, 5); },
       Role::Retransmission},
      {"nor does anything after the whole key", key("S1", "10.0.0.1", 0),
       [](Message& m) { m.SessionId("S1").Status(1).NAS("10.0.0.1").U32(41, 5).SessionId("S2").Status(2); },
       Role::Retransmission},
  };
  for (const ResendCase& c : cases) {
    Tracker tracker(TrackerOptions{});
    // The first request: identifier 1, fill 0xa1, time 0, code 4.
    Message first = Req(1, 0xa1, 0, 4);
    c.first(first);
    // The second, five seconds later with identifier 2 and fill 0xb2, so it cannot match the first
    // as the same datagram.
    Message second = Req(2, 0xb2, 5000, 4);
    c.second(second);
    EXPECT_EQ(tracker.Add(0, first.Build()).role, Role::Request) << c.name;
    const PacketFacts facts = tracker.Add(1, second.Build());
    EXPECT_EQ(facts.role, c.second_role) << c.name;
    // Only a joined re-send names the first packet; a new transaction's related value is not
    // checked.
    if (c.second_role == Role::Retransmission) {
      EXPECT_EQ(facts.related, 0) << c.name;
    }
  }
}

// Through the UDP mirror every datagram comes from the mirroring host to the
// listening port: requests and answers pair by sender, identifier and family.
TEST(Tracker, PairsMirroredDatagramsBySenderIdentifierAndFamily) {
  // In mirrored mode, every datagram has the same source host and destination, and each uses a
  // different source port, so ports cannot pair them.
  TrackerOptions options;
  options.mirrored = true;
  Tracker tracker(options);
  // The Authenticator fill is the code, so datagrams of different codes never share bytes.
  auto mirrored = [](radius::PacketCode code, uint8_t id, uint16_t port, double ms) {
    Message m(code, id);
    m.Auth(static_cast<uint8_t>(code)).From("10.9.9.9").To("127.0.0.1").Ports(port, 1813).At(Ms(ms));
    return m.Build();
  };
  EXPECT_EQ(tracker.Add(0, mirrored(1, 3, 40000, 0)).role, Role::Request);
  // An accounting request with the same identifier is a second open request, because requests are
  // kept apart by family as well.
  EXPECT_EQ(tracker.Add(1, mirrored(4, 3, 40001, 1)).role, Role::Request) << "another family, same identifier";
  // The Access-Accept pairs with the Access-Request (packet 0), and the Accounting-Response below
  // pairs with the Accounting-Request (packet 1).
  const PacketFacts accept = tracker.Add(2, mirrored(2, 3, 40002, 8));
  EXPECT_EQ(accept.role, Role::Answer);
  EXPECT_EQ(accept.related, 0);
  EXPECT_EQ(tracker.Add(3, mirrored(5, 3, 40003, 9)).related, 1);
}

TEST(Tracker, CompletedTransactionsCarryTheirFieldsAndTheCountsAddUp) {
  TrackerOptions options;
  // A nonzero facts capacity gives the tracker a facts log; the reads of Facts() below rely on it.
  options.facts_capacity = 16;
  Tracker tracker(options);
  tracker.Add(0, Req(1, 0xa1, 0).Calling("00-11-22-33-44-55").NAS("10.0.0.1").Build());
  // Packet 1 retransmits packet 0 at 500 ms, and the answer at 520 ms ends the pair; packet 3
  // stays open, and packet 4 answers an identifier never asked.
  tracker.Add(1, Req(1, 0xa1, 500).Calling("00-11-22-33-44-55").NAS("10.0.0.1").Build());
  tracker.Add(2, Ans(1, 3, 520).Reply("bad password").Build());
  tracker.Add(3, Req(2, 0xb2, 600).Build());
  tracker.Add(4, Ans(9, 2, 610).Build());
  std::vector<Transaction> done;
  tracker.TakeCompleted(done);
  // Only the answered transaction is complete before Finish; the open request 3 and the unmatched
  // answer produce none.
  ASSERT_EQ(done.size(), 1u);
  const Transaction& tx = done[0];
  EXPECT_EQ(tx.request, 0);
  EXPECT_EQ(tx.last_request, 1);
  EXPECT_EQ(tx.response, 2);
  EXPECT_EQ(tx.code, 1);
  EXPECT_EQ(tx.result_code, 3);
  EXPECT_EQ(tx.client.ToString(), "10.0.0.1:5000");
  EXPECT_EQ(tx.server.ToString(), "10.0.0.2:1812");
  EXPECT_EQ(tx.user, "alice");
  EXPECT_EQ(tx.calling_station_id, "00-11-22-33-44-55");
  EXPECT_EQ(tx.nas_ip, "10.0.0.1");
  EXPECT_EQ(tx.reply_message, "bad password");
  EXPECT_EQ(tx.transmissions, 2u);
  // Latency runs from the first transmission (0 to 520 ms), LatencyLast from the last one (500 to
  // 520 ms).
  EXPECT_EQ(tx.Latency(), util::Duration(std::chrono::milliseconds(520)));
  EXPECT_EQ(tx.LatencyLast(), util::Duration(std::chrono::milliseconds(20)));

  // The facts of both transmissions now say how the request ended.
  for (int64_t n : {0, 1}) {
    auto facts = tracker.Facts()->Get(n);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->outcome, Outcome::Answered);
    EXPECT_EQ(facts->latency, util::Duration(std::chrono::milliseconds(520)));
  }
  // Transmissions are numbered from 1, so the retransmission is number 2.
  EXPECT_EQ(tracker.Facts()->Get(1)->transmission, 2u);
  EXPECT_EQ(tracker.Facts()->Get(3)->outcome, Outcome::Pending);

  // At the end of the input every open transaction is unanswered.
  tracker.Finish();
  // Finish ends request 3 as unanswered, so the second call hands out exactly that transaction.
  done.clear();
  tracker.TakeCompleted(done);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].request, 3);
  EXPECT_EQ(done[0].outcome, Outcome::Unanswered);
  EXPECT_FALSE(done[0].Latency());
  EXPECT_EQ(tracker.Facts()->Get(3)->outcome, Outcome::Unanswered);

  // One of each: answered pair, unanswered request, retransmission and unmatched answer; only the
  // answered transaction adds a latency.
  const TrackerCounts& counts = tracker.Counts();
  EXPECT_EQ(counts.answered, 1u);
  EXPECT_EQ(counts.unanswered, 1u);
  EXPECT_EQ(counts.retransmissions, 1u);
  EXPECT_EQ(counts.unmatched, 1u);
  EXPECT_EQ(tracker.Latencies().size(), 1u);
}

// Readers on other threads learn from the facts log what a request came to:
// the first transmission counts the retransmissions as they come, and once the
// transaction ends every transmission names the answer, both latencies and the
// transmissions, and the answer names them too.
TEST(Tracker, TheFactsOfEveryTransmissionFollowItsTransaction) {
  TrackerOptions options;
  options.facts_capacity = 16;
  Tracker tracker(options);
  tracker.Add(0, Req(1, 0xa1, 0).Build());
  tracker.Add(1, Req(1, 0xa1, 1000).Build());
  // The first transmission's entry is updated in place as retransmissions arrive.
  EXPECT_EQ(tracker.Facts()->Get(0)->transmissions, 2u) << "the first transmission counts the open transaction's";
  tracker.Add(2, Req(1, 0xa1, 2000).Build());
  tracker.Add(3, Req(2, 0xb2, 2500).Build());
  struct Expected {
    int64_t number;
    Outcome outcome;
    uint32_t transmission;
    uint32_t transmissions;
    int64_t answer;
    double latency_ms;
    double latency_last_ms;
  };
  auto ms = [](const std::optional<util::Duration>& d) { return d ? static_cast<double>(d->count()) / 1e6 : -1; };
  auto check = [&](const std::vector<Expected>& rows, const std::string& when) {
    for (const Expected& e : rows) {
      auto facts = tracker.Facts()->Get(e.number);
      ASSERT_TRUE(facts) << when << ", #" << e.number;
      EXPECT_EQ(facts->outcome, e.outcome) << when << ", #" << e.number;
      EXPECT_EQ(facts->transmission, e.transmission) << when << ", #" << e.number;
      EXPECT_EQ(facts->transmissions, e.transmissions) << when << ", #" << e.number;
      EXPECT_EQ(facts->answer, e.answer) << when << ", #" << e.number;
      EXPECT_DOUBLE_EQ(ms(facts->latency), e.latency_ms) << when << ", #" << e.number;
      EXPECT_DOUBLE_EQ(ms(facts->latency_last), e.latency_last_ms) << when << ", #" << e.number;
    }
  };
  // While the transaction is open, the first transmission counts all three, while each later one
  // records the count as it stood when it came: 2 for packet 1, 3 for packet 2.
  check({{0, Outcome::Pending, 1, 3, -1, -1, -1},
         {1, Outcome::Pending, 2, 2, -1, -1, -1},
         {2, Outcome::Pending, 3, 3, -1, -1, -1}},
        "while open");

  // The answer at 2040 ms gives 2040 ms from packet 0 and 40 ms from packet 2; each transmission
  // now names packet 4 as its answer.
  tracker.Add(4, Ans(1, 2, 2040).Build());
  // The answer's own entry stays Pending with no answer number but carries both latencies and the
  // count, while request 3 is untouched.
  check({{0, Outcome::Answered, 1, 3, 4, 2040, 40},
         {1, Outcome::Answered, 2, 3, 4, 2040, 40},
         {2, Outcome::Answered, 3, 3, 4, 2040, 40},
         {4, Outcome::Pending, 1, 3, -1, 2040, 40},
         {3, Outcome::Pending, 1, 1, -1, -1, -1}},
        "answered");
  EXPECT_EQ(tracker.Facts()->Get(4)->related, 0);

  tracker.Finish();
  check({{3, Outcome::Unanswered, 1, 1, -1, -1, -1}}, "at the end");
}

// A run that reads only counts and facts has no transactions handed out, and
// its counts, latencies and pairing are those of a run that has.
TEST(Tracker, WithoutHandingOutTheCountsAndPairingStay) {
  TrackerOptions options;
  // Neither handing out transactions nor filling text fields: the run reads only counts, facts and
  // latencies.
  options.hand_out = false;
  options.describe = false;
  Tracker tracker(options);
  EXPECT_EQ(tracker.Add(0, Req(1, 0xa1, 0).Build()).role, Role::Request);
  EXPECT_EQ(tracker.Add(1, Req(1, 0xa1, 1000).Build()).role, Role::Retransmission);
  const PacketFacts answer = tracker.Add(2, Ans(1, 2, 1030).Build());
  EXPECT_EQ(answer.role, Role::Answer);
  EXPECT_EQ(answer.related, 0);
  // The answer's facts carry the transmission count even though no Transaction is ever built.
  EXPECT_EQ(answer.transmissions, 2u);
  tracker.Add(3, Req(2, 0xb2, 1100).Build());
  tracker.Finish();
  std::vector<Transaction> done;
  tracker.TakeCompleted(done);
  // Finish still ends request 3, visible only in the unanswered count, since nothing is handed
  // out.
  EXPECT_TRUE(done.empty());
  EXPECT_EQ(tracker.Counts().answered, 1u);
  EXPECT_EQ(tracker.Counts().unanswered, 1u);
  EXPECT_EQ(tracker.Counts().retransmissions, 1u);
  ASSERT_EQ(tracker.Latencies().size(), 1u);
  // The recorded latency is from the first transmission, 0 to 1030 ms, not from the retransmission
  // at 1000.
  EXPECT_EQ(tracker.Latencies()[0], util::Duration(std::chrono::milliseconds(1030)));
}

// Only the transactions output reads the text fields; a run that does not
// write it can leave them out, and everything else stays.
TEST(Tracker, WithoutDescriptionsTheTextFieldsStayEmpty) {
  TrackerOptions options;
  // Transactions are still handed out, only without the text fields; the checks below show which
  // fields are kept.
  options.describe = false;
  Tracker tracker(options);
  tracker.Add(0, Req(1, 0xa1, 0).Calling("00-11-22-33-44-55").NAS("10.0.0.1").Build());
  tracker.Add(1, Ans(1, 3, 20).Reply("bad password").Build());
  std::vector<Transaction> done;
  tracker.TakeCompleted(done);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].user, "");
  EXPECT_EQ(done[0].calling_station_id, "");
  EXPECT_EQ(done[0].nas_ip, "");
  EXPECT_EQ(done[0].reply_message, "");
  EXPECT_EQ(done[0].response, 1);
  EXPECT_EQ(done[0].result_code, 3);
  EXPECT_EQ(done[0].client.ToString(), "10.0.0.1:5000");
  EXPECT_EQ(done[0].Latency(), util::Duration(std::chrono::milliseconds(20)));
  // The request datagram itself is still attached to the transaction.
  EXPECT_TRUE(done[0].request_packet);
}

// Traffic that never completes cannot grow the tracker: past the cap the
// oldest open transaction ends unanswered, and is counted as evicted.
TEST(Tracker, OpenTransactionsAreCapped) {
  // With a cap of 100 open transactions and 1000 requests that are never answered, 900 must be
  // evicted.
  TrackerOptions options;
  options.max_open = 100;
  options.facts_capacity = 1000;
  Tracker tracker(options);
  for (int i = 0; i < 1000; ++i) {
    // The identifier wraps after 255, but every request comes from its own source port, so no two
    // share a key.
    Message m(1, static_cast<uint8_t>(i));
    m.Auth(static_cast<uint8_t>(i))
        .From("10.0.0.1")
        .To("10.0.0.2")
        .Ports(static_cast<uint16_t>(2000 + i), 1812)
        .At(Ms(i));
    tracker.Add(i, m.Build());
  }
  EXPECT_EQ(tracker.Counts().evicted, 900u);
  EXPECT_EQ(tracker.Counts().unanswered, 900u);
  std::vector<Transaction> done;
  tracker.TakeCompleted(done);
  ASSERT_EQ(done.size(), 900u);
  // The first handed out is packet 0, the oldest, marked evicted.
  EXPECT_TRUE(done.front().evicted);
  EXPECT_EQ(done.front().request, 0);
  EXPECT_EQ(tracker.Facts()->Get(0)->outcome, Outcome::Unanswered);
  // The newest request is still open, so its facts stay Pending.
  EXPECT_EQ(tracker.Facts()->Get(999)->outcome, Outcome::Pending);
}

// Among many datagrams in the window, each copy is found as the duplicate of
// the one it copies, however many came between; past the window, or past the
// most recent datagrams kept, the same bytes again are a retransmission.
TEST(Tracker, CaptureDuplicatesAmongManyRecentDatagrams) {
  // Request i uses identifier and fill i, truncated to a byte, and source port 2000+i, so each of
  // the 300 is distinct.
  auto request = [](int i, double ms) {
    Message m(1, static_cast<uint8_t>(i));
    m.Auth(static_cast<uint8_t>(i)).From("10.0.0.1").To("10.0.0.2").Ports(static_cast<uint16_t>(2000 + i), 1812);
    return m.At(Ms(ms));
  };
  struct CopyCase {
    std::string name;
    size_t max_recent;
    double copy_at_ms;
    std::vector<int> copied;
    Role role;
  };
  // The copies come newest first, 299 down to 0, so each is found past every datagram sent after
  // its original.
  std::vector<int> every(300);
  for (int i = 0; i < 300; ++i) every[static_cast<size_t>(i)] = 299 - i;
  // The originals are sent i microseconds in (at most 0.299 ms); a copy at 4.9 ms counts as a
  // duplicate, while one at 6.0 ms comes more than 5.7 ms later and is a retransmission. With
  // max_recent 100 only the latest datagrams are kept, so copies of early ones become
  // retransmissions.
  const std::vector<CopyCase> cases = {
      {"within the window", 4096, 4.9, every, Role::Duplicate},
      {"past the window", 4096, 6.0, every, Role::Retransmission},
      {"past the most kept", 100, 4.9, {0, 150, 200}, Role::Retransmission},
      {"among the most kept", 100, 4.9, {201, 250, 299}, Role::Duplicate},
  };
  for (const CopyCase& c : cases) {
    TrackerOptions options;
    options.max_recent = c.max_recent;
    Tracker tracker(options);
    int64_t number = 0;
    // Packet numbers equal i for the originals, so a copy's related value should be the index it
    // copies.
    for (int i = 0; i < 300; ++i) tracker.Add(number++, request(i, i * 0.001).Build());
    for (const int copied : c.copied) {
      const PacketFacts facts = tracker.Add(number++, request(copied, c.copy_at_ms).Build());
      EXPECT_EQ(facts.role, c.role) << c.name << ", copy of " << copied;
      EXPECT_EQ(facts.related, copied) << c.name << ", copy of " << copied;
    }
  }
}

}  // namespace
}  // namespace vexlon::transaction
