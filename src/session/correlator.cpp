#include "session/correlator.hpp"

#include <algorithm>
#include <utility>

#include "session/packet_fields.hpp"

namespace vexlon::session {

using radius::PacketRef;

// A retained session as the correlator keeps it. The session itself sits behind a
// shared pointer so that readers can hold it; once handed out it is only read,
// and the next change works on a copy.
struct Correlator::Record {
  std::shared_ptr<Session> cur;
  uint64_t stamp = 0;  // change count when cur was created
  // Retained sessions whose user names hash alike, newest to oldest: the searches
  // by user name walk this chain instead of every session.
  Record* older = nullptr;
  Record* newer = nullptr;
  bool retained = true;
  // Ids the Acct-Session-Id index files this record under besides its own
  // AcctSessionID (an id carried by a packet that joined it after it had one).
  std::vector<std::string> extraIds;
};

class Correlator::Incoming {
 public:
  explicit Incoming(const radius::Packet& p, const PacketRef* r = nullptr, const radius::Packet* paired = nullptr)
      : packet(p), fields(p), ref(r), paired_request(paired) {}

  std::string_view Text(Field f) { return fields.Text(f); }

  std::string_view NAS() { return Text(Field::NASIPAddress); }

  // Whether a session's NAS passes the "nas is empty, or the session has no
  // NASIPAddress, or its text equals nas" test of the searches by user.
  bool NASMatches(const std::optional<util::IPAddr>& session_nas) {
    if (!session_nas || NAS().empty()) return true;
    if (!nas_resolved_) {
      nas_resolved_ = true;
      nas_addr_ = fields.Address(Field::NASIPAddress);
      if (!nas_addr_) {
        // Only a text that prints back unchanged can equal an address's text.
        nas_addr_ = util::IPAddr::Parse(NAS());
        if (nas_addr_ && nas_addr_->ToString() != NAS()) nas_addr_.reset();
      }
    }
    return nas_addr_ && SameAddressText(*session_nas, *nas_addr_);
  }

  const radius::Packet& packet;
  PacketFields fields;
  const PacketRef* ref;                  // the packet being added; null for a lookup
  const radius::Packet* paired_request;  // an answer's request, when the tracker paired them

 private:
  bool nas_resolved_ = false;
  std::optional<util::IPAddr> nas_addr_;
};

namespace {

size_t UserKey(std::string_view user) { return std::hash<std::string_view>{}(user); }

// Most sessions collect a request, its answer and a few accounting records.
constexpr size_t kTypicalPackets = 4;

}  // namespace

size_t Correlator::AuthKeyHash::Hash(uint8_t id, std::string_view nas) {
  return std::hash<std::string_view>{}(nas)*31 + id;
}

Correlator::Correlator(size_t max_sessions) : max_sessions_(std::max<size_t>(max_sessions, 1)) {
  const size_t expected = std::min<size_t>(max_sessions_, size_t{1} << 17);
  by_acct_session_id_.reserve(expected);
  newest_by_user_.reserve(expected);
}

Correlator::~Correlator() = default;

const Session* Correlator::Add(const PacketRef& packet, const radius::Packet* paired_request) {
  if (!packet) return nullptr;
  Incoming p(*packet, &packet, paired_request);
  util::WriterLock lock(mu_);
  returned_.reset();
  Record* r = nullptr;
  switch (packet->Code()) {
    case radius::code::kAccessRequest:
      r = AddAuthRequest(p);
      break;
    case radius::code::kAccessAccept:
      r = AddAuthAnswer(p, StateActive);
      break;
    case radius::code::kAccessReject:
      r = AddAuthAnswer(p, StateRejected);
      break;
    case radius::code::kAccessChallenge:
      r = AddAuthAnswer(p, StatePending);
      break;
    case radius::code::kAccountingRequest:
      r = AddAccounting(p);
      break;
    case radius::code::kDisconnectRequest:
    case radius::code::kCoARequest:
      r = AddChangeOfAuthorization(p);
      break;
    default:
      return nullptr;
  }
  return r ? r->cur.get() : nullptr;
}

Correlator::Record* Correlator::AddAuthRequest(Incoming& p) {
  ++changes_;
  Session s;
  s.UserName = p.Text(Field::UserName);
  s.NASIPAddress = p.fields.ParsedAddress(Field::NASIPAddress);
  s.CallingStation = p.Text(Field::CallingStationId);
  s.StartTime = p.packet.Time();
  Record* r = Append(std::move(s), *p.ref);
  // A retransmission replaces the entry: the earlier session stays pending.
  AuthKey key{p.packet.Identifier(), std::string(p.NAS())};
  pending_auth_.insert_or_assign(std::move(key), sessions_.back());
  return r;
}

Correlator::Record* Correlator::AddAuthAnswer(Incoming& p, State to) {
  ++changes_;
  // The answer travels to the NAS; seen from the other side of a mirror, the
  // NAS is its source.
  std::string key_text;
  auto it = pending_auth_.end();
  // Paired with its request: the request's own key finds its session, also
  // through a mirror, where the answer's addresses say nothing of the NAS.
  if (p.paired_request != nullptr) {
    const std::string nas = p.paired_request->GetString("NAS-IP-Address");
    it = pending_auth_.find(AuthKeyView{p.paired_request->Identifier(), nas});
  }
  if (auto dst = p.packet.DstIP()) {
    dst->AppendTo(key_text);
  } else {
    key_text = p.NAS();
  }
  if (it == pending_auth_.end()) it = pending_auth_.find(AuthKeyView{p.packet.Identifier(), key_text});
  if (it == pending_auth_.end()) {
    if (auto src = p.packet.SrcIP()) {
      key_text.clear();
      src->AppendTo(key_text);
      it = pending_auth_.find(AuthKeyView{p.packet.Identifier(), key_text});
    }
  }
  if (it == pending_auth_.end()) {
    Session s;
    s.UserName = p.Text(Field::UserName);
    s.StartTime = p.packet.Time();
    Record* r = Append(std::move(s), *p.ref);
    SetState(*r, *r->cur, to);
    return r;
  }
  // The entry may hold the last reference to a session already evicted.
  returned_ = it->second;
  Record& r = *returned_;
  Session& s = Writable(r);
  s.Packets.push_back(*p.ref);
  if (to != StatePending) {
    SetState(r, s, to);
    pending_auth_.erase(it);
  }
  if (p.packet.Code() == radius::code::kAccessAccept && p.fields.Get(Field::FramedIPAddress) != nullptr) {
    s.FramedIP = p.fields.Address(Field::FramedIPAddress);
  }
  return &r;
}

Correlator::Record* Correlator::AddAccounting(Incoming& p) {
  ++changes_;
  const std::string_view id = p.Text(Field::AcctSessionId);
  Record* r = FindById(id);
  const bool index = r == nullptr && !id.empty();
  if (r == nullptr) r = FindAwaitingAccounting(p.Text(Field::UserName), p);
  if (r == nullptr) {
    Session created;
    created.UserName = p.Text(Field::UserName);
    created.AcctSessionID = id;
    created.NASIPAddress = p.fields.ParsedAddress(Field::NASIPAddress);
    created.CallingStation = p.Text(Field::CallingStationId);
    created.StartTime = p.packet.Time();
    r = Append(std::move(created), *p.ref);
  } else {
    Session& found = Writable(*r);
    found.Packets.push_back(*p.ref);
    if (found.AcctSessionID.empty()) found.AcctSessionID = id;
  }
  Session& s = Writable(*r);
  if (index) {
    by_acct_session_id_.emplace(std::string(id), r);
    // A session that already had an id is now also known by this one.
    if (s.AcctSessionID != id) r->extraIds.emplace_back(id);
  }

  const std::string_view status = p.Text(Field::AcctStatusType);
  if (status == "Start") {
    SetState(*r, s, StateActive);
    if (s.StartTime.IsZero()) s.StartTime = p.packet.Time();
  } else if (status == "Interim-Update") {
    if (s.State == StatePending) SetState(*r, s, StateActive);
  } else if (status == "Stop") {
    SetState(*r, s, StateEnded);
    s.EndTime = p.packet.Time();
    if (auto cause = p.Text(Field::AcctTerminateCause); !cause.empty()) s.TerminateCause = cause;
  }
  // Counters are cumulative: each report replaces the previous value.
  if (auto* a = p.fields.Get(Field::AcctSessionTime)) s.SessionTime = a->IntegerVal();
  if (auto* a = p.fields.Get(Field::AcctInputOctets)) s.InputOctets = a->IntegerVal();
  if (auto* a = p.fields.Get(Field::AcctOutputOctets)) s.OutputOctets = a->IntegerVal();
  if (auto* a = p.fields.Get(Field::AcctInputGigawords)) s.InputGigawords = a->IntegerVal();
  if (auto* a = p.fields.Get(Field::AcctOutputGigawords)) s.OutputGigawords = a->IntegerVal();
  if (!s.FramedIP && p.fields.Get(Field::FramedIPAddress) != nullptr) {
    s.FramedIP = p.fields.Address(Field::FramedIPAddress);
  }
  return r;
}

Correlator::Record* Correlator::AddChangeOfAuthorization(Incoming& p) {
  Record* r = FindById(p.Text(Field::AcctSessionId));
  if (r == nullptr) r = FindActive(p.Text(Field::UserName));
  if (r == nullptr) return nullptr;
  ++changes_;
  Writable(*r).Packets.push_back(*p.ref);
  return r;
}

Correlator::Record* Correlator::FindById(std::string_view id) const {
  if (id.empty()) return nullptr;
  auto it = by_acct_session_id_.find(id);
  return it == by_acct_session_id_.end() ? nullptr : it->second;
}

Correlator::Record* Correlator::FindAwaitingAccounting(std::string_view user, Incoming& p) const {
  auto it = newest_by_user_.find(UserKey(user));
  if (it == newest_by_user_.end()) return nullptr;
  for (Record* r = it->second; r != nullptr; r = r->older) {
    const Session& s = *r->cur;
    if (s.UserName != user) continue;
    if (s.State == StatePending && p.NASMatches(s.NASIPAddress)) return r;
    if (s.State == StateActive && s.AcctSessionID.empty()) return r;
  }
  return nullptr;
}

Correlator::Record* Correlator::FindActive(std::string_view user) const {
  auto it = newest_by_user_.find(UserKey(user));
  if (it == newest_by_user_.end()) return nullptr;
  for (Record* r = it->second; r != nullptr; r = r->older) {
    if (r->cur->State == StateActive && r->cur->UserName == user) return r;
  }
  return nullptr;
}

Correlator::Record* Correlator::FindByUserOnNAS(std::string_view user, Incoming& p) const {
  auto it = newest_by_user_.find(UserKey(user));
  if (it == newest_by_user_.end()) return nullptr;
  for (Record* r = it->second; r != nullptr; r = r->older) {
    if (r->cur->UserName == user && p.NASMatches(r->cur->NASIPAddress)) return r;
  }
  return nullptr;
}

Correlator::Record* Correlator::Append(Session&& s, const PacketRef& first) {
  s.Packets.reserve(kTypicalPackets);
  s.Packets.push_back(first);
  auto rec = std::make_shared<Record>();
  rec->cur = std::make_shared<Session>(std::move(s));
  rec->stamp = changes_;
  Record* r = rec.get();
  auto [it, inserted] = newest_by_user_.try_emplace(UserKey(r->cur->UserName), r);
  if (!inserted) {
    r->older = it->second;
    it->second->newer = r;
    it->second = r;
  }
  sessions_.push_back(std::move(rec));
  // The newest is never among the evicted: the limit is at least one.
  while (sessions_.size() > max_sessions_) Evict();
  return r;
}

void Correlator::Evict() {
  RecordRef victim = std::move(sessions_.front());
  sessions_.pop_front();
  Record& r = *victim;
  r.retained = false;
  const Session& s = *r.cur;
  if (s.State == StateActive) --active_;
  // The oldest retained session is the oldest of its user too.
  if (r.newer != nullptr) {
    r.newer->older = nullptr;
  } else if (auto it = newest_by_user_.find(UserKey(s.UserName)); it != newest_by_user_.end() && it->second == &r) {
    newest_by_user_.erase(it);
  }
  r.newer = nullptr;
  Unindex(s.AcctSessionID, r);
  for (const std::string& id : r.extraIds) Unindex(id, r);
  r.extraIds.clear();
  // pendingAuth may still hold the record: an answer to it then joins it unseen.
}

void Correlator::Unindex(std::string_view id, const Record& r) {
  if (id.empty()) return;
  if (auto it = by_acct_session_id_.find(id); it != by_acct_session_id_.end() && it->second == &r) {
    by_acct_session_id_.erase(it);
  }
}

Session& Correlator::Writable(Record& r) {
  if (r.stamp <= published_.load(std::memory_order_relaxed)) {
    r.cur = std::make_shared<Session>(*r.cur);
    r.stamp = changes_;
  }
  return *r.cur;
}

void Correlator::SetState(Record& r, Session& s, State to) {
  if (r.retained) {
    if (s.State == StateActive) --active_;
    if (to == StateActive) ++active_;
  }
  if (to == StateActive && s.State != StateActive) ++started_;
  if (to == StateEnded && s.State != StateEnded) ++ended_;
  s.State = to;
}

void Correlator::MarkPublished() const { published_.store(changes_, std::memory_order_relaxed); }

std::shared_ptr<const SessionList> Correlator::Sessions() const {
  util::ReaderLock lock(mu_);
  util::MutexLock snap(snapshot_mu_);
  if (snapshot_ && snapshot_at_ == changes_) return snapshot_;
  auto list = std::make_shared<SessionList>();
  list->reserve(sessions_.size());
  for (const RecordRef& r : sessions_) list->push_back(r->cur);
  MarkPublished();
  snapshot_ = std::move(list);
  snapshot_at_ = changes_;
  return snapshot_;
}

size_t Correlator::ActiveCount() const {
  util::ReaderLock lock(mu_);
  return active_;
}

SessionPtr Correlator::FindByPacket(const radius::Packet& packet) const {
  Incoming p(packet);
  util::ReaderLock lock(mu_);
  Record* r = FindById(p.Text(Field::AcctSessionId));
  if (r == nullptr) r = FindByUserOnNAS(p.Text(Field::UserName), p);
  if (r == nullptr) return nullptr;
  MarkPublished();
  return r->cur;
}

Correlator::Totals Correlator::SessionTotals() const {
  util::ReaderLock lock(mu_);
  return Totals{active_, started_, ended_};
}

uint64_t Correlator::Changes() const {
  util::ReaderLock lock(mu_);
  return changes_;
}

size_t Correlator::Len() const {
  util::ReaderLock lock(mu_);
  return sessions_.size();
}

}  // namespace vexlon::session
