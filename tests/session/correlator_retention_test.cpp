// The retention limit: the oldest sessions go, and with them every way to reach them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/correlator.hpp"
#include "support/radius_message.hpp"

namespace vexlon::session {
namespace {

namespace code = radius::code;
using testing::kInterimUpdate;
using testing::kStart;
using testing::Message;

constexpr uint32_t kFailed = 15;  // an accounting status that changes no state

Message Acct(uint32_t status, std::string_view user, std::string_view id) {
  return Message(code::kAccountingRequest, 1).User(user).SessionId(id).NAS("10.0.0.1").Status(status);
}
Message Request(uint8_t id, std::string_view user) {
  return Message(code::kAccessRequest, id).User(user).NAS("10.0.0.1").From("10.0.0.1");
}

// Read through Sessions(), so the order is the retained order, oldest first.
std::vector<std::string> Ids(const Correlator& c) {
  std::vector<std::string> out;
  for (const auto& s : *c.Sessions()) out.push_back(s->AcctSessionID);
  return out;
}

std::vector<std::string> Users(const Correlator& c) {
  std::vector<std::string> out;
  for (const auto& s : *c.Sessions()) out.push_back(s->UserName);
  return out;
}

// With a limit of 3, the fourth Start evicts S0, the first one added, and leaves the other three
// active.
TEST(Retention, NewSessionEvictsExactlyTheOldest) {
  Correlator c(3);
  for (int i = 0; i < 3; ++i) c.Add(Acct(kStart, "u" + std::to_string(i), "S" + std::to_string(i)).Build());
  EXPECT_EQ(Ids(c), (std::vector<std::string>{"S0", "S1", "S2"}));
  c.Add(Acct(kStart, "u3", "S3").Build());
  EXPECT_EQ(Ids(c), (std::vector<std::string>{"S1", "S2", "S3"}));
  EXPECT_EQ(c.ActiveCount(), 3u);

  // Joining a retained session creates nothing, so nothing is evicted.
  c.Add(Acct(kInterimUpdate, "u1", "S1").Build());
  EXPECT_EQ(Ids(c), (std::vector<std::string>{"S1", "S2", "S3"}));
}

TEST(Retention, AccountingForEvictedIdStartsNewSession) {
  Correlator c(2);
  c.Add(Acct(kStart, "u0", "S0").Build());
  c.Add(Acct(kStart, "u1", "S1").Build());
  c.Add(Acct(kStart, "u2", "S2").Build());
  // The S0 index left with the evicted session, so this Interim starts a fresh one-packet session.
  // Appended last, it evicts S1.
  const Session* again = c.Add(Acct(kInterimUpdate, "u0", "S0").Build());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Packets.size(), 1u);
  EXPECT_EQ(Ids(c), (std::vector<std::string>{"S2", "S0"}));
  // The new session is indexed in turn.
  EXPECT_EQ(c.Add(Acct(kInterimUpdate, "u0", "S0").Build())->Packets.size(), 2u);
}

TEST(Retention, EvictedSessionIsNoLongerFoundByUser) {
  Correlator c(2);
  c.Add(Request(1, "alice").Build());
  c.Add(Request(2, "bob").Build());
  // carol's request evicts alice's, the oldest.
  c.Add(Request(3, "carol").Build());
  EXPECT_EQ(Users(c), (std::vector<std::string>{"bob", "carol"}));
  // alice's pending session would take this Start; it is gone, so a new one begins.
  const Session* s = c.Add(Acct(kStart, "alice", "A1").Build());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Packets.size(), 1u);
  EXPECT_EQ(Users(c), (std::vector<std::string>{"carol", "alice"}));
  // bob was evicted by alice's new session, so not even a matching request finds him.
  EXPECT_EQ(c.FindByPacket(*Request(9, "bob").Build()), nullptr);
}

// alice's pending session collects 4 packets: the request, Y, X, then one with no user that is
// found only through X. bob and carol then evict it, so dave's Interims under X and Y must each
// start a new one-packet session.
TEST(Retention, EveryIdOfEvictedSessionLeavesTheIndex) {
  Correlator c(2);
  c.Add(Request(1, "alice").Build());
  c.Add(Acct(kFailed, "alice", "Y").Build());  // joins the pending session, which takes the id Y
  c.Add(Acct(kFailed, "alice", "X").Build());  // joins it again; it keeps Y but is indexed under X too
  ASSERT_EQ(Ids(c), (std::vector<std::string>{"Y"}));
  ASSERT_EQ(c.Add(Acct(kFailed, "", "X").Build())->Packets.size(), 4u) << "found through X";

  c.Add(Request(2, "bob").Build());
  c.Add(Request(3, "carol").Build());
  ASSERT_EQ(Users(c), (std::vector<std::string>{"bob", "carol"}));
  for (std::string id : {"X", "Y"}) {
    const Session* s = c.Add(Acct(kInterimUpdate, "dave", id).Build());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Packets.size(), 1u) << id << " still led to the evicted session";
  }
}

TEST(Retention, EvictingActiveSessionLowersActiveCount) {
  Correlator c(2);
  c.Add(Acct(kStart, "u0", "S0").Build());
  c.Add(Request(1, "bob").Build());
  EXPECT_EQ(c.ActiveCount(), 1u);
  // carol's request evicts the active u0 session, which never saw a Stop, so the count must drop.
  c.Add(Request(2, "carol").Build());
  EXPECT_EQ(c.ActiveCount(), 0u);
}

TEST(Retention, AnswerToEvictedRequestJoinsItUnseen) {
  Correlator c(1);
  c.Add(Request(1, "alice").Build());
  c.Add(Request(2, "bob").Build());
  const Session* s = c.Add(Message(code::kAccessAccept, 1).User("alice").To("10.0.0.1").Build());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->UserName, "alice");
  EXPECT_EQ(s->State, StateActive);
  EXPECT_EQ(s->Packets.size(), 2u);
  EXPECT_EQ(Users(c), (std::vector<std::string>{"bob"}));
  EXPECT_EQ(c.ActiveCount(), 0u) << "an evicted session is not counted";
}

TEST(Retention, LimitIsAtLeastOne) {
  Correlator c(0);
  // A limit of 0 is raised to 1, so the second Start evicts the first.
  EXPECT_EQ(c.MaxSessions(), 1u);
  c.Add(Acct(kStart, "u0", "S0").Build());
  c.Add(Acct(kStart, "u1", "S1").Build());
  EXPECT_EQ(Ids(c), (std::vector<std::string>{"S1"}));
}

TEST(Retention, LongRunStaysWithinLimit) {
  constexpr size_t kLimit = 5;
  Correlator c(kLimit);
  // Seven users, eleven session ids and a Reject every third round keep sessions joining, being
  // rejected and being evicted. After each round the length must stay within the limit and
  // ActiveCount must equal a recount.
  for (int i = 0; i < 200; ++i) {
    const std::string user = "u" + std::to_string(i % 7);
    const auto id = static_cast<uint8_t>(i);
    c.Add(Request(id, user).Build());
    c.Add(Message(i % 3 == 0 ? code::kAccessReject : code::kAccessAccept, id).User(user).To("10.0.0.1").Build());
    c.Add(Acct(i % 2 ? kStart : kInterimUpdate, user, "S" + std::to_string(i % 11)).Build());
    ASSERT_LE(c.Len(), kLimit);
    size_t active = 0;
    for (const auto& s : *c.Sessions()) active += s->State == StateActive;
    ASSERT_EQ(c.ActiveCount(), active) << "after round " << i;
  }
}

}  // namespace
}  // namespace vexlon::session
