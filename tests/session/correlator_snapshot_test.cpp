// What readers get: self-contained session copies that later packets leave alone,
// handed out again without copying while nothing changed.
#include <gtest/gtest.h>

#include "session/correlator.hpp"
#include "support/radius_message.hpp"

namespace vexlon::session {
namespace {

namespace code = radius::code;
using testing::kInterimUpdate;
using testing::kStart;
using testing::kStop;
using testing::Message;

// Checks what readers get from a Correlator. Sessions must hand back the same list object while no
// packet has changed anything, and a new one after any packet that joins a session. A list taken
// earlier keeps its old contents and outlives the correlator. FindByPacket looks up by session id,
// then by the user's newest session, narrowed to a NAS when the probe carries one, and returns a
// session that later packets leave alone. The Acct helper here always sets user and id and sets no
// source or destination address.
Message Acct(uint32_t status, std::string_view user, std::string_view id, std::string_view nas = "10.0.0.1") {
  return Message(code::kAccountingRequest, 1).User(user).SessionId(id).NAS(nas).Status(status);
}

TEST(Snapshots, UnchangedCorrelatorHandsBackTheSameList) {
  Correlator c;
  auto empty = c.Sessions();
  EXPECT_TRUE(empty->empty());
  // Equal shared_ptrs mean the very same list object, not just equal contents, so with nothing
  // added Sessions must not build a new list.
  EXPECT_EQ(c.Sessions(), empty);

  c.Add(Acct(kStart, "alice", "S1").Build());
  auto first = c.Sessions();
  EXPECT_NE(first, empty);
  EXPECT_EQ(c.Sessions(), first);

  // Packets that join nothing change nothing.
  c.Add(Message(code::kAccountingResponse, 1).User("alice").Build());
  c.Add(Message(code::kDisconnectRequest, 2).User("nobody").Build());
  // An accounting response and a disconnect for an unknown user both join no session, so the list
  // taken after the start must still be handed back.
  EXPECT_EQ(c.Sessions(), first);

  c.Add(Acct(kInterimUpdate, "alice", "S1").Build());
  // The interim joins S1, so the next list must be a new object.
  EXPECT_NE(c.Sessions(), first);
}

TEST(Snapshots, LaterPacketsDoNotChangeAListAlreadyTaken) {
  Correlator c;
  c.Add(Acct(kStart, "alice", "S1").InOctets(1).Build());
  c.Add(Acct(kStart, "bob", "S2").Build());
  auto before = c.Sessions();

  c.Add(Acct(kStop, "alice", "S1").InOctets(99).Cause(1).Build());
  c.Add(Acct(kStart, "carol", "S3").Build());
  auto after = c.Sessions();

  ASSERT_EQ(before->size(), 2u);
  // Index 0 is alice, the oldest session; the stop added afterwards must not show in this copy.
  const Session& old = *before->at(0);
  EXPECT_EQ(old.State, StateActive);
  EXPECT_EQ(old.Packets.size(), 1u);
  EXPECT_EQ(old.InputOctets, 1u);
  EXPECT_EQ(old.TerminateCause, "");

  ASSERT_EQ(after->size(), 3u);
  const Session& now = *after->at(0);
  EXPECT_EQ(now.State, StateEnded);
  EXPECT_EQ(now.Packets.size(), 2u);
  EXPECT_EQ(now.InputOctets, 99u);
  // The later list shows the stop: ended, two packets, the newest octet count, and cause 1 as
  // "User-Request".
  EXPECT_EQ(now.TerminateCause, "User-Request");
}

TEST(Snapshots, EachAddAfterAListIsTakenIsSeenByTheNextList) {
  Correlator c;
  for (uint32_t i = 1; i <= 20; ++i) {
    c.Add(Acct(kInterimUpdate, "alice", "S1").InOctets(i).Build());
    auto list = c.Sessions();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front()->InputOctets, i);
    EXPECT_EQ(list->front()->Packets.size(), i);
  }
}

TEST(Snapshots, ListOutlivesTheCorrelator) {
  // Holds only the list; the correlator that made it is destroyed at the end of the block, before
  // the checks.
  std::shared_ptr<const SessionList> kept;
  radius::PacketRef p = Acct(kStart, "alice", "S1").Build();
  {
    Correlator c;
    c.Add(p);
    kept = c.Sessions();
  }
  ASSERT_EQ(kept->size(), 1u);
  EXPECT_EQ(kept->front()->UserName, "alice");
  EXPECT_EQ(kept->front()->Packets.front(), p);
}

TEST(FindByPacket, FindsByIdThenByUserOnNAS) {
  Correlator c;
  c.Add(Acct(kStart, "alice", "S1").Build());
  c.Add(Acct(kStart, "alice", "S2", "10.0.0.2").Build());
  c.Add(Acct(kStop, "alice", "S2", "10.0.0.2").Build());
  // bob's session has neither NAS address nor id, which the any-NAS probe relies on by wanting id
  // "".
  c.Add(Message(code::kAccessRequest, 1).User("bob").Build());  // no NAS

  struct Probe {
    const char* what;
    Message packet;
    const char* wantId;  // nullptr: no session
  };
  const Probe probes[] = {
      {"by id, whatever the user", Message(code::kAccountingRequest, 1).User("zed").SessionId("S1"), "S1"},
      {"unknown id falls back to user", Message(code::kAccessRequest, 1).User("alice").SessionId("S9"), "S2"},
      {"newest of the user, even ended", Message(code::kAccessRequest, 1).User("alice"), "S2"},
      {"the user on a given NAS", Message(code::kAccessRequest, 1).User("alice").NAS("10.0.0.1"), "S1"},
      {"no session of the user on that NAS", Message(code::kAccessRequest, 1).User("alice").NAS("10.0.0.3"), nullptr},
      {"a session without NAS matches any NAS", Message(code::kAccessRequest, 1).User("bob").NAS("10.0.0.3"), ""},
      {"unknown user", Message(code::kAccessRequest, 1).User("carol"), nullptr},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    SessionPtr s = c.FindByPacket(*p.packet.Build());
    if (p.wantId == nullptr) {
      EXPECT_EQ(s, nullptr);
    } else {
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->AcctSessionID, p.wantId);
    }
  }
}

TEST(FindByPacket, ResultIsACopyLaterPacketsLeaveAlone) {
  Correlator c;
  auto start = Acct(kStart, "alice", "S1").Build();
  c.Add(start);
  SessionPtr found = c.FindByPacket(*start);
  ASSERT_NE(found, nullptr);
  c.Add(Acct(kStop, "alice", "S1").Build());
  // found was taken before the stop, so it still reads active with one packet while a new lookup
  // sees the ended session.
  EXPECT_EQ(found->State, StateActive);
  EXPECT_EQ(found->Packets.size(), 1u);
  EXPECT_EQ(c.FindByPacket(*start)->State, StateEnded);
}

}  // namespace
}  // namespace vexlon::session
