// Packet sequences and the sessions they must leave behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/correlator.hpp"
#include "support/radius_message.hpp"

namespace vexlon::session {
namespace {

namespace code = radius::code;
using testing::kAccountingOn;
using testing::kInterimUpdate;
using testing::kStart;
using testing::kStop;
using testing::Message;

// Feeds each table row's packets, in order, into a fresh Correlator and checks what Add returns
// for every packet. It then checks the final session list field by field, and that ActiveCount
// matches the active sessions in that list. It also checks that each packet sits in exactly the
// session its row names, and that each session keeps its packets in arrival order. A row gives the
// packets, the index of each packet's session, and the expected sessions oldest first. kNone marks
// a packet that must join no session: Add must return null for it and no listed session may hold
// it.
constexpr int kNone = -1;

// One expected session. The four trailing strings default to empty, which matches an absent
// address through Text and an unset cause or calling station, so a row names only the fields it
// cares about.
struct Want {
  std::string user;
  std::string id;
  State state;
  // How many packets the session must hold once the whole row has been added.
  size_t packets;
  std::string nas = "";  // "" when absent
  std::string framed = "";
  // Terminate cause as the session stores it, in text form: the rows expect a stop with cause 1 to
  // leave "User-Request" and one with cause 4 to leave "Idle-Timeout".
  std::string cause = "";
  std::string calling = "";
};

// name becomes the gtest parameter name through the instantiation's name generator, so each must
// be unique and made only of letters, digits and underscores.
struct Scenario {
  std::string name;
  std::vector<Message> packets;
  // For each packet, the index (oldest first) of the session it ends up in, or kNone.
  std::vector<int> home;
  // Expected sessions in the order Sessions() returns them; index k here is what home refers to.
  std::vector<Want> sessions;
};

// Prints an optional address, or "" when it is absent, so it compares directly with Want's
// defaults.
std::string Text(const std::optional<util::IPAddr>& a) { return a ? a->ToString() : ""; }

// Request from NAS 10.0.0.1 to the server 192.0.2.10, and answers back.
Message Request(uint8_t id, std::string_view user, std::string_view nas = "10.0.0.1") {
  // Puts nas both in the NAS attribute and in the source address, so a matching answer can find
  // this request through either one.
  return Message(code::kAccessRequest, id).User(user).NAS(nas).From(nas).To("192.0.2.10");
}
Message Answer(uint8_t c, uint8_t id, std::string_view user, std::string_view nas = "10.0.0.1") {
  // Sent from the server to nas with no NAS attribute, so the correlator must pair it with its
  // request by identifier and addresses; the rows with another identifier or another NAS show that
  // both must agree.
  return Message(c, id).User(user).From("192.0.2.10").To(nas);
}
Message Acct(uint32_t status, std::string_view user, std::string_view id, std::string_view nas = "10.0.0.1") {
  // The identifier is fixed at 9 for all accounting. An empty user or id leaves that attribute out
  // rather than sending an empty value, which is how rows build accounting with no user or no
  // session id.
  Message m(code::kAccountingRequest, 9);
  if (!user.empty()) m.User(user);
  if (!id.empty()) m.SessionId(id);
  return m.Status(status).NAS(nas).From(nas).To("192.0.2.10");
}

class CorrelatorScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(CorrelatorScenario, LeavesExpectedSessions) {
  const Scenario& sc = GetParam();
  ASSERT_EQ(sc.home.size(), sc.packets.size()) << "scenario table is inconsistent";
  // A fresh correlator per row, so no state carries over between scenarios.
  Correlator c(100);
  // Every built packet in send order, kept for the placement and ordering checks after the loop.
  std::vector<radius::PacketRef> sent;
  for (size_t i = 0; i < sc.packets.size(); ++i) {
    // Built once, so the same reference given to Add is the one later compared against the
    // sessions' packet lists.
    radius::PacketRef p = sc.packets[i].Build();
    const Session* got = c.Add(p);
    if (sc.home[i] == kNone) {
      EXPECT_EQ(got, nullptr) << "packet " << i;
    } else {
      ASSERT_NE(got, nullptr) << "packet " << i;
      ASSERT_FALSE(got->Packets.empty());
      // Add must return the session that took this packet, shown by the packet being last in that
      // session's list; a pointer to any other session fails here.
      EXPECT_EQ(got->Packets.back(), p) << "Add returned another session for packet " << i;
    }
    // Moved only after the checks above, which still use p.
    sent.push_back(std::move(p));
  }

  auto list = c.Sessions();
  ASSERT_EQ(list->size(), sc.sessions.size());
  size_t active = 0;
  for (size_t i = 0; i < list->size(); ++i) {
    SCOPED_TRACE("session " + std::to_string(i));
    const Session& s = *(*list)[i];
    const Want& w = sc.sessions[i];
    EXPECT_EQ(s.UserName, w.user);
    EXPECT_EQ(s.AcctSessionID, w.id);
    EXPECT_EQ(s.State, w.state);
    EXPECT_EQ(s.Packets.size(), w.packets);
    EXPECT_EQ(Text(s.NASIPAddress), w.nas);
    EXPECT_EQ(Text(s.FramedIP), w.framed);
    EXPECT_EQ(s.TerminateCause, w.cause);
    EXPECT_EQ(s.CallingStation, w.calling);
    if (s.State == StateActive) ++active;
  }
  // ActiveCount must equal the number of active sessions counted from this same list.
  EXPECT_EQ(c.ActiveCount(), active);

  // Every packet sits in the session the table names, and in no other.
  for (size_t i = 0; i < sent.size(); ++i) {
    // Scans every session for the packet. A second hit fails at once and found keeps the last
    // index, and the compare with home below also fails when no session holds the packet.
    int found = kNone;
    for (size_t k = 0; k < list->size(); ++k) {
      for (const auto& p : (*list)[k]->Packets) {
        if (p == sent[i]) {
          EXPECT_EQ(found, kNone) << "packet " << i << " is in two sessions";
          found = static_cast<int>(k);
        }
      }
    }
    EXPECT_EQ(found, sc.home[i]) << "packet " << i;
  }
  // Packets keep the order in which they were added.
  for (const auto& s : *list) {
    for (size_t k = 1; k < s->Packets.size(); ++k) {
      // Positions in sent give arrival order, so of each adjacent pair in a session the earlier
      // one must have been sent first.
      auto before = std::find(sent.begin(), sent.end(), s->Packets[k - 1]);
      auto after = std::find(sent.begin(), sent.end(), s->Packets[k]);
      EXPECT_LT(before, after);
    }
  }
}

// Each row reads as packets, homes, expected sessions. In RetransmittedRequestStartsSecondSession
// the repeated request with identifier 4 opens session 1 instead of joining session 0. The accept
// then joins that newest waiting request, leaving session 0 pending with one packet, and
// NewestWaitingSessionWins shows the same choice for accounting. In
// SecondAcceptForSameRequestStartsNewSession the request is already answered, so the second accept
// opens a session of its own with no NAS address.
std::vector<Scenario> Scenarios() {
  return {
      {"AcceptCompletesRequest",
       {Request(7, "alice"), Answer(code::kAccessAccept, 7, "alice").Framed("100.64.0.5")},
       {0, 0},
       {{"alice", "", StateActive, 2, "10.0.0.1", "100.64.0.5"}}},
      {"SecondAcceptForSameRequestStartsNewSession",
       {Request(7, "alice"), Answer(code::kAccessAccept, 7, "alice"), Answer(code::kAccessAccept, 7, "alice")},
       {0, 0, 1},
       {{"alice", "", StateActive, 2, "10.0.0.1"}, {"alice", "", StateActive, 1}}},
      {"RejectEndsRequest",
       {Request(7, "alice"), Answer(code::kAccessReject, 7, "alice").Reply("Bad password")},
       {0, 0},
       {{"alice", "", StateRejected, 2, "10.0.0.1"}}},
      {"RejectDoesNotTakeFramedAddress",
       {Request(7, "alice"), Answer(code::kAccessReject, 7, "alice").Framed("100.64.0.5")},
       {0, 0},
       {{"alice", "", StateRejected, 2, "10.0.0.1"}}},
      {"AnswerSeenFromOtherSideFoundBySource",
       {Request(7, "alice"), Message(code::kAccessAccept, 7).User("alice").From("10.0.0.1").To("198.51.100.1")},
       {0, 0},
       {{"alice", "", StateActive, 2, "10.0.0.1"}}},
      {"AnswerWithoutAddressesFoundByItsNASAttribute",
       {Message(code::kAccessRequest, 3).User("carol").NAS("10.0.0.9"),
        Message(code::kAccessAccept, 3).User("carol").NAS("10.0.0.9")},
       {0, 0},
       {{"carol", "", StateActive, 2, "10.0.0.9"}}},
      {"AnswerWithOtherIdentifierIsNoMatch",
       {Request(7, "alice"), Answer(code::kAccessAccept, 8, "alice")},
       {0, 1},
       {{"alice", "", StatePending, 1, "10.0.0.1"}, {"alice", "", StateActive, 1}}},
      {"AnswerToOtherNASIsNoMatch",
       {Request(7, "alice"), Answer(code::kAccessAccept, 7, "alice", "10.0.0.2")},
       {0, 1},
       {{"alice", "", StatePending, 1, "10.0.0.1"}, {"alice", "", StateActive, 1}}},
      {"ChallengeThenNewRequest",
       {Request(1, "bob"), Answer(code::kAccessChallenge, 1, "bob"), Request(2, "bob"),
        Answer(code::kAccessAccept, 2, "bob")},
       {0, 0, 1, 1},
       {{"bob", "", StatePending, 2, "10.0.0.1"}, {"bob", "", StateActive, 2, "10.0.0.1"}}},
      {"ChallengeKeepsRequestWaiting",
       {Request(1, "bob"), Answer(code::kAccessChallenge, 1, "bob"), Answer(code::kAccessAccept, 1, "bob")},
       {0, 0, 0},
       {{"bob", "", StateActive, 3, "10.0.0.1"}}},
      {"RetransmittedRequestStartsSecondSession",
       {Request(4, "dave"), Request(4, "dave"), Answer(code::kAccessAccept, 4, "dave")},
       {0, 1, 1},
       {{"dave", "", StatePending, 1, "10.0.0.1"}, {"dave", "", StateActive, 2, "10.0.0.1"}}},
      {"AcceptWithoutRequest",
       {Answer(code::kAccessAccept, 9, "erin").Framed("100.64.0.9")},
       {0},
       {{"erin", "", StateActive, 1}}},
      {"ChallengeWithoutRequestIsPending",
       {Answer(code::kAccessChallenge, 9, "erin")},
       {0},
       {{"erin", "", StatePending, 1}}},
      {"AccountingFollowsAcceptedSession",
       {Request(7, "alice").Calling("aa-bb"), Answer(code::kAccessAccept, 7, "alice").Framed("100.64.0.5"),
        Acct(kStart, "alice", "S1"), Acct(kInterimUpdate, "alice", "S1").InOctets(10),
        Acct(kStop, "alice", "S1").Cause(1).SessionTime(60)},
       {0, 0, 0, 0, 0},
       {{"alice", "S1", StateEnded, 5, "10.0.0.1", "100.64.0.5", "User-Request", "aa-bb"}}},
      {"AccountingJoinsByIdEvenWithoutUser",
       {Acct(kStart, "alice", "S1"), Acct(kInterimUpdate, "", "S1", "10.9.9.9")},
       {0, 0},
       {{"alice", "S1", StateActive, 2, "10.0.0.1"}}},
      {"AccountingFramedAddressFillsOnlyWhenUnset",
       {Answer(code::kAccessAccept, 7, "alice").Framed("100.64.0.5"), Acct(kStart, "alice", "S1").Framed("100.64.0.6"),
        Acct(kStart, "bob", "S2").Framed("100.64.0.7"), Acct(kInterimUpdate, "bob", "S2").Framed("100.64.0.8")},
       {0, 0, 1, 1},
       {{"alice", "S1", StateActive, 2, "", "100.64.0.6"}, {"bob", "S2", StateActive, 2, "10.0.0.1", "100.64.0.7"}}},
      {"ActiveSessionWithoutIdTakesAccountingFromAnyNAS",
       {Request(7, "alice"), Answer(code::kAccessAccept, 7, "alice"), Acct(kStart, "alice", "S1", "10.0.0.2")},
       {0, 0, 0},
       {{"alice", "S1", StateActive, 3, "10.0.0.1"}}},
      {"PendingSessionOnOtherNASIsNotJoined",
       {Request(7, "alice"), Acct(kStart, "alice", "S1", "10.0.0.2")},
       {0, 1},
       {{"alice", "", StatePending, 1, "10.0.0.1"}, {"alice", "S1", StateActive, 1, "10.0.0.2"}}},
      {"PendingSessionTakesAccountingWithoutNAS",
       {Request(7, "alice"), Message(code::kAccountingRequest, 1).User("alice").SessionId("S1").Status(kStart)},
       {0, 0},
       {{"alice", "S1", StateActive, 2, "10.0.0.1"}}},
      {"ActiveSessionWithIdTakesNoNewId",
       {Acct(kStart, "alice", "S1"), Acct(kStart, "alice", "S2")},
       {0, 1},
       {{"alice", "S1", StateActive, 1, "10.0.0.1"}, {"alice", "S2", StateActive, 1, "10.0.0.1"}}},
      {"NewestWaitingSessionWins",
       {Request(1, "alice"), Request(2, "alice"), Acct(kStart, "alice", "S1")},
       {0, 1, 1},
       {{"alice", "", StatePending, 1, "10.0.0.1"}, {"alice", "S1", StateActive, 2, "10.0.0.1"}}},
      {"InterimWithoutStartActivates",
       {Acct(kInterimUpdate, "frank", "S9").Calling("cc-dd")},
       {0},
       {{"frank", "S9", StateActive, 1, "10.0.0.1", "", "", "cc-dd"}}},
      {"InterimLeavesEndedSessionEnded",
       {Acct(kStart, "alice", "S1"), Acct(kStop, "alice", "S1"), Acct(kInterimUpdate, "alice", "S1")},
       {0, 0, 0},
       {{"alice", "S1", StateEnded, 3, "10.0.0.1"}}},
      {"InterimLeavesRejectedSessionRejected",
       {Request(1, "alice"), Acct(15, "alice", "S1"), Answer(code::kAccessReject, 1, "alice"),
        Acct(kInterimUpdate, "alice", "S1")},
       {0, 0, 0, 0},
       {{"alice", "S1", StateRejected, 4, "10.0.0.1"}}},
      {"AccountingAfterRejectStartsNewSession",
       {Request(1, "alice"), Answer(code::kAccessReject, 1, "alice"), Acct(kInterimUpdate, "alice", ""),
        Acct(kStart, "alice", "")},
       {0, 0, 1, 1},
       {{"alice", "", StateRejected, 2, "10.0.0.1"}, {"alice", "", StateActive, 2, "10.0.0.1"}}},
      {"StartRevivesEndedSession",
       {Acct(kStart, "alice", "S1"), Acct(kStop, "alice", "S1").Cause(4), Acct(kStart, "alice", "S1")},
       {0, 0, 0},
       {{"alice", "S1", StateActive, 3, "10.0.0.1", "", "Idle-Timeout"}}},
      {"StopWithoutCauseLeavesCauseEmpty",
       {Acct(kStart, "alice", "S1"), Acct(kStop, "alice", "S1")},
       {0, 0},
       {{"alice", "S1", StateEnded, 2, "10.0.0.1"}}},
      {"AccountingOnFromSameNASJoins",
       {Acct(kAccountingOn, "", ""), Acct(kAccountingOn, "", ""), Acct(kAccountingOn, "", "", "10.0.0.2")},
       {0, 0, 1},
       {{"", "", StatePending, 2, "10.0.0.1"}, {"", "", StatePending, 1, "10.0.0.2"}}},
      {"DisconnectForUnknownUserIsRecordedNowhere",
       {Request(1, "alice"), Message(code::kDisconnectRequest, 5).User("zoe").SessionId("nope"),
        Message(code::kDisconnectRequest, 6).User("alice")},
       {0, kNone, kNone},
       {{"alice", "", StatePending, 1, "10.0.0.1"}}},
      {"DisconnectAndCoAReachActiveSession",
       {Acct(kStart, "alice", "S1"), Answer(code::kAccessAccept, 3, "bob"),
        Message(code::kDisconnectRequest, 5).SessionId("S1"), Message(code::kCoARequest, 6).User("bob"),
        Message(code::kCoARequest, 7).User("bob").SessionId("unknown")},
       {0, 1, 0, 1, 1},
       {{"alice", "S1", StateActive, 2, "10.0.0.1"}, {"bob", "", StateActive, 3}}},
      {"DisconnectPrefersNewestActiveSession",
       {Acct(kStart, "alice", "S1"), Acct(kStart, "alice", "S2"), Acct(kStop, "alice", "S2"),
        Message(code::kDisconnectRequest, 5).User("alice")},
       {0, 1, 1, 0},
       {{"alice", "S1", StateActive, 2, "10.0.0.1"}, {"alice", "S2", StateEnded, 2, "10.0.0.1"}}},
      {"OtherCodesAreIgnored",
       {Message(code::kAccountingResponse, 1).User("alice"), Message(code::kStatusServer, 2),
        Message(code::kDisconnectAck, 3).User("alice"), Message(code::kCoAnak, 4), Message(99, 5).User("alice")},
       {kNone, kNone, kNone, kNone, kNone},
       {}},
  };
}

// Runs one test per row, named by the row's name through the lambda, so failures report as
// Table/CorrelatorScenario.LeavesExpectedSessions/<name>.
INSTANTIATE_TEST_SUITE_P(Table, CorrelatorScenario, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace vexlon::session
