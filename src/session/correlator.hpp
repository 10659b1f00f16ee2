#pragma once
// Groups packets into user sessions: an Access-Request and its answer, the
// accounting records that follow and any Disconnect or CoA request aimed at the
// session. Matches on User-Name, NAS-IP-Address, Acct-Session-Id and the request
// identifier only; authenticators are never looked at.
//
// One thread adds packets; any number of threads read. Readers get immutable
// session records: a record handed out is never written again (the correlator
// copies a published record before changing it), so a reader keeps and reads its
// list without a lock while packets keep arriving.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "radius/packet.hpp"
#include "session/session.hpp"
#include "util/mutex.hpp"

namespace vexlon::session {

using SessionPtr = std::shared_ptr<const Session>;
// Every retained session, oldest first.
using SessionList = std::vector<SessionPtr>;

inline constexpr size_t kDefaultMaxSessions = 100000;

class Correlator {
 public:
  // Keeps at most maxSessions sessions (at least one), dropping the oldest.
  explicit Correlator(size_t max_sessions = kDefaultMaxSessions);
  ~Correlator();
  Correlator(const Correlator&) = delete;
  Correlator& operator=(const Correlator&) = delete;

  // Attaches the packet to its session, creating one where needed. Returns the
  // session concerned, or nullptr when the packet kind is not correlated or no
  // session matched. The pointer is for the adding thread and stays valid until
  // its next call to Add.
  // An answer the transaction tracker paired with its request (given as
  // paired_request) joins the request's session first, whatever addresses it
  // travelled between.
  const Session* Add(const radius::PacketRef& packet, const radius::Packet* paired_request = nullptr) EXCLUDES(mu_);

  // All retained sessions, oldest first. The list and its sessions never change;
  // while no packet changed anything, repeated calls return the same list.
  std::shared_ptr<const SessionList> Sessions() const EXCLUDES(mu_, snapshot_mu_);

  // Number of retained sessions in StateActive.
  size_t ActiveCount() const EXCLUDES(mu_);
  // Sessions that became active, and that ended (accounting Stop), since the
  // start: running totals for monitoring, never lowered by eviction.
  struct Totals {
    size_t active = 0;
    uint64_t started = 0;
    uint64_t ended = 0;
  };
  Totals SessionTotals() const EXCLUDES(mu_);

  // The session the packet belongs to (by Acct-Session-Id, else the newest with
  // its user name on its NAS, whatever the state), or nullptr.
  SessionPtr FindByPacket(const radius::Packet& packet) const EXCLUDES(mu_);

  // Counts changes: equal values mean Sessions() would return the same list.
  uint64_t Changes() const EXCLUDES(mu_);
  size_t Len() const EXCLUDES(mu_);
  size_t MaxSessions() const { return max_sessions_; }

 private:
  struct Record;
  struct AuthKey {
    uint8_t Identifier;
    std::string NASIP;
  };
  struct AuthKeyView {
    uint8_t Identifier;
    std::string_view NASIP;
  };
  struct AuthKeyHash {
    using is_transparent = void;
    size_t operator()(const AuthKey& k) const { return Hash(k.Identifier, k.NASIP); }
    size_t operator()(const AuthKeyView& k) const { return Hash(k.Identifier, k.NASIP); }
    static size_t Hash(uint8_t id, std::string_view nas);
  };
  struct AuthKeyEq {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return a.Identifier == b.Identifier && std::string_view(a.NASIP) == std::string_view(b.NASIP);
    }
  };
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using RecordRef = std::shared_ptr<Record>;
  using TextIndex = std::unordered_map<std::string, Record*, TextHash, std::equal_to<>>;

  class Incoming;  // the packet being matched, with its attribute texts

  Record* AddAuthRequest(Incoming& p) REQUIRES(mu_);
  Record* AddAuthAnswer(Incoming& p, State s) REQUIRES(mu_);
  Record* AddAccounting(Incoming& p) REQUIRES(mu_);
  Record* AddChangeOfAuthorization(Incoming& p) REQUIRES(mu_);

  Record* FindById(std::string_view id) const REQUIRES_SHARED(mu_);
  Record* FindAwaitingAccounting(std::string_view user, Incoming& p) const REQUIRES_SHARED(mu_);
  Record* FindActive(std::string_view user) const REQUIRES_SHARED(mu_);
  Record* FindByUserOnNAS(std::string_view user, Incoming& p) const REQUIRES_SHARED(mu_);

  // A new record holding session s with its first packet, appended as the newest;
  // evicts the oldest beyond the limit.
  Record* Append(Session&& s, const radius::PacketRef& first) REQUIRES(mu_);
  void Evict() REQUIRES(mu_);
  // Drops the Acct-Session-Id index entry id when it names r.
  void Unindex(std::string_view id, const Record& r) REQUIRES(mu_);
  // The record's session, copied first if a reader may hold it.
  Session& Writable(Record& r) REQUIRES(mu_);
  void SetState(Record& r, Session& s, State to) REQUIRES(mu_);
  void MarkPublished() const REQUIRES_SHARED(mu_);

  const size_t max_sessions_;
  // The one adding thread writes under it, readers share it. It also guards
  // the records the indexes reach (the analysis cannot follow those pointers).
  mutable util::SharedMutex mu_;
  TextIndex by_acct_session_id_ GUARDED_BY(mu_);
  std::unordered_map<AuthKey, RecordRef, AuthKeyHash, AuthKeyEq> pending_auth_ GUARDED_BY(mu_);
  std::deque<RecordRef> sessions_ GUARDED_BY(mu_);  // oldest first
  // By hash of the user name, the newest record whose user name has that hash;
  // it links to the older ones. Searches compare the names themselves.
  std::unordered_map<size_t, Record*> newest_by_user_ GUARDED_BY(mu_);
  size_t active_ GUARDED_BY(mu_) = 0;
  uint64_t started_ GUARDED_BY(mu_) = 0;
  uint64_t ended_ GUARDED_BY(mu_) = 0;
  uint64_t changes_ GUARDED_BY(mu_) = 0;
  // The change count when a record was last handed to a reader: records last
  // written at or before it may be shared. Atomic: readers holding mu_ shared
  // store it side by side.
  mutable std::atomic<uint64_t> published_{0};
  RecordRef returned_ GUARDED_BY(mu_);  // keeps the session Add returned alive until the next Add

  // Serialises readers that build the cached list; taken inside mu_.
  mutable util::Mutex snapshot_mu_ ACQUIRED_AFTER(mu_);
  mutable std::shared_ptr<const SessionList> snapshot_ GUARDED_BY(snapshot_mu_);
  mutable uint64_t snapshot_at_ GUARDED_BY(snapshot_mu_) = 0;
};

}  // namespace vexlon::session
