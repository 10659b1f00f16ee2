// One thread adding packets while two others read: every list a reader gets must
// be a consistent picture of some moment, and must stay as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "session/correlator.hpp"
#include "support/radius_message.hpp"

namespace vexlon::session {
namespace {

namespace code = radius::code;
using testing::kInterimUpdate;
using testing::kStart;
using testing::kStop;
using testing::Message;

constexpr int kUsers = 4000;
constexpr int kInterims = 4;
constexpr size_t kLimit = 400;
constexpr int kInterleave = 40;  // users whose sessions run at the same time

// Every packet of one user's session, in the order the NAS and server send them.
struct Lifecycle {
  std::vector<radius::PacketRef> packets;
};

std::vector<Lifecycle> MakeLifecycles() {
  std::vector<Lifecycle> out(kUsers);
  for (int u = 0; u < kUsers; ++u) {
    const std::string user = "u" + std::to_string(u);
    const std::string id = "S" + std::to_string(u);
    const std::string nas = "10.0." + std::to_string(u % 7) + ".1";
    const auto ident = static_cast<uint8_t>(u);
    auto& p = out[static_cast<size_t>(u)].packets;
    p.push_back(Message(code::kAccessRequest, ident).User(user).NAS(nas).From(nas).Build());
    p.push_back(Message(code::kAccessAccept, ident).User(user).Framed("100.64.0.1").To(nas).Build());
    auto acct = [&](uint32_t status, uint32_t octets) {
      return Message(code::kAccountingRequest, ident).User(user).NAS(nas).SessionId(id).Status(status).InOctets(octets);
    };
    p.push_back(acct(kStart, 0).Build());
    for (uint32_t i = 1; i <= kInterims; ++i) p.push_back(acct(kInterimUpdate, i * 1000).Build());
    p.push_back(acct(kStop, 99999).Cause(1).Build());
  }
  return out;
}

// What a session holding the first n packets of its lifecycle must look like.
void CheckConsistent(const Session& s, const std::vector<Lifecycle>& all) {
  ASSERT_GE(s.UserName.size(), 2u);
  const int u = std::stoi(s.UserName.substr(1));
  const auto& want = all[static_cast<size_t>(u)].packets;
  const size_t n = s.Packets.size();
  ASSERT_GE(n, 1u);
  ASSERT_LE(n, want.size());
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(s.Packets[i], want[i]) << s.UserName << " packet " << i;

  State state = n == 1 ? StatePending : (n == want.size() ? StateEnded : StateActive);
  EXPECT_EQ(s.State, state) << s.UserName << " with " << n << " packets";
  EXPECT_EQ(s.AcctSessionID, n >= 3 ? "S" + std::to_string(u) : "");
  EXPECT_EQ(s.FramedIP.has_value(), n >= 2);
  const radius::AVP* octets = s.Packets.back()->Get("Acct-Input-Octets");
  EXPECT_EQ(s.InputOctets, octets ? octets->IntegerVal() : 0u);
  EXPECT_EQ(s.TerminateCause, n == want.size() ? "User-Request" : "");
  EXPECT_EQ(s.EndTime.IsZero(), n != want.size());
}

// What a reader saw of a session when it got its list.
struct Seen {
  size_t packets;
  State state;
  uint64_t octets;
};

TEST(Concurrency, ReadersNeverSeeATornSession) {
  const std::vector<Lifecycle> all = MakeLifecycles();
  Correlator c(kLimit);
  std::atomic<bool> done{false};
  std::atomic<int> lists{0}, finds{0};

  auto lister = [&] {
    std::shared_ptr<const SessionList> previous;
    std::vector<Seen> previous_seen;
    auto unmoved = [](const SessionList& list, const std::vector<Seen>& seen) {
      for (size_t i = 0; i < list.size(); ++i) {
        const Session& s = *list[i];
        ASSERT_EQ(s.Packets.size(), seen[i].packets) << s.UserName << " changed under a reader";
        ASSERT_EQ(s.State, seen[i].state) << s.UserName;
        ASSERT_EQ(s.InputOctets, seen[i].octets) << s.UserName;
      }
    };
    while (!done.load()) {
      auto list = c.Sessions();
      std::vector<Seen> seen;
      for (const SessionPtr& s : *list) seen.push_back({s->Packets.size(), s->State, s->InputOctets});
      ASSERT_LE(list->size(), kLimit);
      int last_user = -1;
      for (const SessionPtr& s : *list) {
        CheckConsistent(*s, all);
        const int u = std::stoi(s->UserName.substr(1));
        ASSERT_GT(u, last_user) << "sessions out of order";
        last_user = u;
      }
      // Packets kept arriving meanwhile: neither this list nor the one before moved.
      unmoved(*list, seen);
      if (previous) unmoved(*previous, previous_seen);
      if (::testing::Test::HasFailure()) return;
      previous = std::move(list);
      previous_seen = std::move(seen);
      lists.fetch_add(1);
    }
  };

  auto finder = [&] {
    size_t probe = 0;
    while (!done.load()) {
      const auto& life = all[probe % kUsers].packets;
      SessionPtr s = c.FindByPacket(*life[probe % life.size()]);
      if (s) CheckConsistent(*s, all);
      EXPECT_LE(c.ActiveCount(), kLimit);
      probe += 7;
      finds.fetch_add(1);
    }
  };

  std::thread r1(lister);
  std::thread r2(finder);
  // Sessions of kInterleave users run side by side, each a packet at a time.
  const int steps = static_cast<int>(all[0].packets.size());
  for (int base = 0; base < kUsers; base += kInterleave) {
    for (int step = 0; step < steps; ++step) {
      for (int u = base; u < std::min(base + kInterleave, kUsers); ++u) {
        c.Add(all[static_cast<size_t>(u)].packets[static_cast<size_t>(step)]);
      }
    }
  }
  // Let both readers see the final state at least once.
  const int l = lists.load(), f = finds.load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((lists.load() < l + 2 || finds.load() < f + 2) && std::chrono::steady_clock::now() < deadline &&
         !::testing::Test::HasFailure()) {
    std::this_thread::yield();
  }
  done = true;
  r1.join();
  r2.join();

  auto final = c.Sessions();
  ASSERT_EQ(final->size(), kLimit);
  for (const SessionPtr& s : *final) {
    CheckConsistent(*s, all);
    EXPECT_EQ(s->State, StateEnded);
  }
  EXPECT_EQ(c.ActiveCount(), 0u);
  EXPECT_GT(lists.load(), 2);
  RecordProperty("lists", lists.load());
  RecordProperty("finds", finds.load());
}

}  // namespace
}  // namespace vexlon::session
