// The correlator against a plain model of its matching rules: linear searches over
// the whole list, texts compared as texts, no indexes by user and no copies kept
// for readers. Random traffic over a few users, NAS addresses, ids and request
// identifiers makes the rules collide; a small limit keeps evicting.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "session/correlator.hpp"
#include "support/radius_message.hpp"

namespace vexlon::session {
namespace {

namespace code = radius::code;
using testing::Message;

// An absent address shows as empty text, so two absent addresses compare equal.
std::string ShownAddr(const std::optional<util::IPAddr>& a) { return a ? a->ToString() : ""; }

// Sessions sit in sessions_ in arrival order, oldest first. by_id_ maps an Acct-Session-Id to its
// session, and pending_ maps an identifier and NAS address text to a request still waiting for its
// answer.
class Model {
 public:
  explicit Model(size_t max) : max_(max) {}

  // Returns the session the packet joined or started, or nullptr for any other code, such as the
  // Accounting-Response that RandomPacket also sends.
  Session* Add(const radius::PacketRef& p) {
    switch (p->Code()) {
      case code::kAccessRequest: {
        auto s = New(*p);
        s->NASIPAddress = util::IPAddr::Parse(p->GetString("NAS-IP-Address"));
        s->CallingStation = p->GetString("Calling-Station-Id");
        s->Packets.push_back(p);
        // A later request with the same identifier and NAS text replaces this entry in pending_.
        // The earlier session stays in the list but can no longer be answered.
        pending_[{p->Identifier(), p->GetString("NAS-IP-Address")}] = s;
        return Append(s);
      }
      case code::kAccessAccept:
        return Answer(p, StateActive);
      case code::kAccessReject:
        return Answer(p, StateRejected);
      case code::kAccessChallenge:
        return Answer(p, StatePending);
      case code::kAccountingRequest:
        return Accounting(p);
      case code::kDisconnectRequest:
      case code::kCoARequest: {
        std::shared_ptr<Session> s;
        // by_id_ never holds the empty id, so a packet with no id falls through to the search by
        // user.
        if (auto it = by_id_.find(p->GetString("Acct-Session-Id")); it != by_id_.end()) s = it->second;
        // Walks from the back so the newest match wins: `i-- > 0` tests and then decrements,
        // visiting size-1 down to 0. Disconnect and CoA never create a session and change no
        // state.
        for (size_t i = sessions_.size(); !s && i-- > 0;) {
          if (sessions_[i]->UserName == p->GetString("User-Name") && sessions_[i]->State == StateActive) {
            s = sessions_[i];
          }
        }
        if (s) s->Packets.push_back(p);
        return s.get();
      }
      default:
        return nullptr;
    }
  }

  const std::vector<std::shared_ptr<Session>>& Sessions() const { return sessions_; }

 private:
  std::shared_ptr<Session> New(const radius::Packet& p) {
    auto s = std::make_shared<Session>();
    s->UserName = p.GetString("User-Name");
    s->StartTime = p.Time();
    return s;
  }

  // Eviction drops the front, the oldest session, and every by_id_ entry that points to it.
  // pending_ is left as it is, so an answer to an evicted request still finds that session, though
  // it is no longer listed.
  Session* Append(const std::shared_ptr<Session>& s) {
    sessions_.push_back(s);
    while (sessions_.size() > max_) {
      auto gone = sessions_.front();
      sessions_.erase(sessions_.begin());
      std::erase_if(by_id_, [&](const auto& kv) { return kv.second == gone; });
    }
    return s.get();
  }

  Session* Answer(const radius::PacketRef& p, State to) {
    std::string key = p->DstIP() ? p->DstIP()->ToString() : p->GetString("NAS-IP-Address");
    auto it = pending_.find({p->Identifier(), key});
    if (it == pending_.end() && p->SrcIP()) it = pending_.find({p->Identifier(), p->SrcIP()->ToString()});
    // An unmatched answer starts its own session, already in the answer's state and without a
    // FramedIP.
    if (it == pending_.end()) {
      auto s = New(*p);
      s->State = to;
      s->Packets.push_back(p);
      return Append(s);
    }
    auto s = it->second;
    s->Packets.push_back(p);
    // A Challenge leaves the request pending so the next round's answer can still find it. An
    // Accept or Reject settles it and frees the key.
    if (to != StatePending) {
      s->State = to;
      pending_.erase(it);
    }
    // On this path an Accept overwrites any earlier FramedIP; accounting below only fills an empty
    // one.
    if (p->Code() == code::kAccessAccept && p->Get("Framed-IP-Address")) {
      s->FramedIP = p->Get("Framed-IP-Address")->IPAddrVal();
    }
    last_ = s;  // possibly evicted, and now out of pendingAuth too
    return s.get();
  }

  Session* Accounting(const radius::PacketRef& p) {
    const std::string id = p->GetString("Acct-Session-Id");
    const std::string user = p->GetString("User-Name");
    std::shared_ptr<Session> s;
    if (!id.empty()) {
      if (auto it = by_id_.find(id); it != by_id_.end()) s = it->second;
    }
    if (!s) {
      const std::string nas = p->GetString("NAS-IP-Address");
      // Newest first, same user only. A pending session matches when its NAS agrees or either side
      // has none; an active session matches only while it has no id.
      for (size_t i = sessions_.size(); !s && i-- > 0;) {
        const auto& c = sessions_[i];
        if (c->UserName != user) continue;
        if ((c->State == StatePending && (nas.empty() || !c->NASIPAddress || ShownAddr(c->NASIPAddress) == nas)) ||
            (c->State == StateActive && c->AcctSessionID.empty())) {
          s = c;
        }
      }
      if (s) {
        s->Packets.push_back(p);
        // A joined session keeps its first id, yet the new id is still indexed to it below, so one
        // session can be reached under several ids.
        if (s->AcctSessionID.empty()) s->AcctSessionID = id;
      } else {
        s = New(*p);
        s->AcctSessionID = id;
        s->NASIPAddress = util::IPAddr::Parse(nas);
        s->CallingStation = p->GetString("Calling-Station-Id");
        s->Packets.push_back(p);
        // The new session goes last, so eviction cannot remove it while max_ is at least one.
        Append(s);
      }
      if (!id.empty()) by_id_[id] = s;
    } else {
      s->Packets.push_back(p);
    }
    // Status is compared as text. Any other value keeps the state but still updates the counters
    // below.
    const std::string status = p->GetString("Acct-Status-Type");
    if (status == "Start") {
      s->State = StateActive;
    } else if (status == "Interim-Update") {
      // Interim-Update promotes only a pending session, while Start reactivates any session, an
      // ended one too.
      if (s->State == StatePending) s->State = StateActive;
    } else if (status == "Stop") {
      s->State = StateEnded;
      s->EndTime = p->Time();
      // The cause is kept only when present, so a Stop without one leaves an earlier cause in
      // place.
      if (auto cause = p->GetString("Acct-Terminate-Cause"); !cause.empty()) s->TerminateCause = cause;
    }
    if (auto* a = p->Get("Acct-Input-Octets")) s->InputOctets = a->IntegerVal();
    if (auto* a = p->Get("Acct-Session-Time")) s->SessionTime = a->IntegerVal();
    if (p->Get("Framed-IP-Address") && !s->FramedIP) s->FramedIP = p->Get("Framed-IP-Address")->IPAddrVal();
    return s.get();
  }

  size_t max_;
  std::shared_ptr<Session> last_;
  std::vector<std::shared_ptr<Session>> sessions_;
  // Holds only non-empty ids, possibly several for one session.
  std::map<std::string, std::shared_ptr<Session>> by_id_;
  std::map<std::pair<uint8_t, std::string>, std::shared_ptr<Session>> pending_;
};

void ExpectSame(const Session& got, const Session& want) {
  EXPECT_EQ(got.UserName, want.UserName);
  EXPECT_EQ(got.AcctSessionID, want.AcctSessionID);
  EXPECT_EQ(ShownAddr(got.NASIPAddress), ShownAddr(want.NASIPAddress));
  EXPECT_EQ(ShownAddr(got.FramedIP), ShownAddr(want.FramedIP));
  EXPECT_EQ(got.CallingStation, want.CallingStation);
  EXPECT_EQ(got.State, want.State);
  EXPECT_EQ(got.StartTime, want.StartTime);
  EXPECT_EQ(got.EndTime, want.EndTime);
  EXPECT_EQ(got.SessionTime, want.SessionTime);
  EXPECT_EQ(got.InputOctets, want.InputOctets);
  EXPECT_EQ(got.TerminateCause, want.TerminateCause);
  EXPECT_EQ(got.Packets, want.Packets);
}

// Small pools make the rules collide: identifiers 1 to 3, three users, two NAS addresses. A
// nullptr entry leaves the attribute out, while "" sends it empty. The doubled codes weigh the
// draw toward requests.
radius::PacketRef RandomPacket(std::mt19937& rng) {
  auto pick = [&](auto const& options) { return options[rng() % std::size(options)]; };
  const uint8_t codes[] = {code::kAccessRequest,     code::kAccessRequest,     code::kAccessAccept,
                           code::kAccessReject,      code::kAccessChallenge,   code::kAccountingRequest,
                           code::kAccountingRequest, code::kAccountingRequest, code::kDisconnectRequest,
                           code::kCoARequest,        code::kAccountingResponse};
  const char* users[] = {"a", "b", "c", "", nullptr};
  const char* nases[] = {"10.0.0.1", "10.0.0.2", nullptr};
  const char* addrs[] = {"10.0.0.1", "10.0.0.2", "192.0.2.10", nullptr};
  const char* ids[] = {"X", "Y", "Z", "", nullptr, nullptr};
  const uint32_t statuses[] = {1, 2, 3, 7, 15};
  // Static, so every packet is one second later than the one before, across seeds too.
  static int64_t clock = 1700000000;

  Message m(pick(codes), static_cast<uint8_t>(1 + rng() % 3));
  if (const char* u = pick(users)) m.User(u);
  if (const char* n = pick(nases)) m.NAS(n);
  if (const char* i = pick(ids)) m.SessionId(i);
  if (rng() % 2) m.Status(pick(statuses));
  if (rng() % 4 == 0) m.Framed(rng() % 2 ? "100.64.0.1" : "100.64.0.2");
  if (rng() % 4 == 0) m.InOctets(static_cast<uint32_t>(rng() % 1000));
  if (rng() % 4 == 0) m.SessionTime(static_cast<uint32_t>(rng() % 1000));
  if (rng() % 5 == 0) m.Cause(static_cast<uint32_t>(1 + rng() % 5));
  if (rng() % 5 == 0) m.Calling(rng() % 2 ? "aa" : "bb");
  // From and To are picked independently, so an answer's addresses often miss its request, which
  // exercises both the fallback and the unmatched path.
  if (const char* a = pick(addrs)) m.From(a);
  if (const char* a = pick(addrs)) m.To(a);
  return m.AtUnix(++clock).Build();
}

TEST(CorrelatorModel, AgreesOnRandomTraffic) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Limits 1 to 6, so eviction starts within a few packets.
    const size_t limit = 1 + seed % 6;
    Correlator c(limit);
    Model m(limit);
    for (int i = 0; i < 300; ++i) {
      radius::PacketRef p = RandomPacket(rng);
      const Session* got = c.Add(p);
      const Session* want = m.Add(p);
      // Both must agree on whether the packet was taken; when it was, the returned sessions must
      // match field by field.
      ASSERT_EQ(got == nullptr, want == nullptr) << "packet " << i;
      if (got) ExpectSame(*got, *want);
      // Reading now and then makes the correlator copy sessions it changes later.
      if (rng() % 3 == 0 || i == 299) {
        auto list = c.Sessions();
        // Comparing the whole list index by index also checks order and which sessions were
        // evicted.
        ASSERT_EQ(list->size(), m.Sessions().size()) << "packet " << i;
        size_t active = 0;
        for (size_t k = 0; k < list->size(); ++k) {
          ExpectSame(*(*list)[k], *m.Sessions()[k]);
          active += (*list)[k]->State == StateActive;
        }
        ASSERT_EQ(c.ActiveCount(), active);
      }
      // Stops at the first failing seed so the output names one divergence.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace vexlon::session
