#pragma once
// Per client and per server: how their packets fared against the shared
// secret, which hygiene flags they raised, and what a server set to
// require_message_authenticator = auto would decide for the client. Written
// by the feed's consumer, read as one plain snapshot by anyone (the
// interface's statistics page, the headless summary, a metrics exporter).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "auth/address_index.hpp"
#include "transaction/checks.hpp"
#include "util/ip.hpp"
#include "util/mutex.hpp"

namespace vexlon::auth {

inline constexpr size_t kVerdicts = 5;  // transaction::Verdict's values

// What require_message_authenticator = auto makes of a client (FreeRADIUS
// 3.2.5 and later): the first Access-Request that carries a
// Message-Authenticator switches the requirement on for good.
enum class RequireDecision : uint8_t {
  NoAccessRequests,  // nothing to decide on
  Required,          // every Access-Request carried one: switched on at the first
  RequiredLate,      // switched on later; Access-Requests without one after it would be dropped
  NotRequired,       // none carried one: the client stays exposed
};
std::string_view RequireDecisionText(RequireDecision d);

struct ClientChecks {
  util::IPAddr address;
  bool has_secret = false;
  uint64_t packets = 0;                             // packets of this client (its requests and the answers to it)
  uint64_t checkable = 0;                           // packets with at least one check made
  uint64_t passed = 0;                              // checkable and none failed
  uint64_t failed = 0;                              // some check failed
  std::array<uint64_t, kVerdicts> authenticator{};  // by Verdict
  std::array<uint64_t, kVerdicts> message_authenticator{};
  std::array<uint64_t, transaction::kWarningCount> warnings{};  // by flag bit position
  uint64_t access_requests = 0;
  uint64_t access_requests_with_message_authenticator = 0;
  RequireDecision require = RequireDecision::NoAccessRequests;
  uint64_t would_drop = 0;  // Access-Requests without one once the requirement was on
  // Every checkable packet failed (and some did): "wrong shared secret?"
  bool WrongSecret() const { return failed > 0 && passed == 0; }
};

struct ServerChecks {
  util::IPAddr address;
  uint64_t answers = 0;
  uint64_t answers_without_message_authenticator = 0;  // Access-Accept, -Reject, -Challenge
  uint64_t failed = 0;
  std::array<uint64_t, transaction::kWarningCount> warnings{};
};

struct ChecksSnapshot {
  std::vector<ClientChecks> clients;  // in order of first appearance
  std::vector<ServerChecks> servers;
  uint64_t untracked = 0;  // packets of clients or servers beyond the cap
};

class Ledger {
 public:
  explicit Ledger(size_t max_endpoints = 10000) : max_endpoints_(max_endpoints) {}

  // The consumer: one packet's checks. client and server may be absent (no
  // addresses); has_secret says whether the client's secret is known. Counted
  // where readers see them at the next Publish, or once a burst's worth waits:
  // the lock is taken once a burst rather than once a packet.
  void Add(const std::optional<util::IPAddr>& client, const std::optional<util::IPAddr>& server,
           radius::PacketCode code, const transaction::PacketChecks& checks, bool has_secret);
  // The consumer: counts what Add was given, in one hold of the lock. The
  // feed calls it after each burst.
  void Publish();
  // The consumer: clients found since the last call whose every checkable
  // packet failed, by the time `at_least` of their packets failed (0: any
  // number, for the end of a run); each client once.
  std::vector<util::IPAddr> TakeWrongSecrets(uint64_t at_least);

  ChecksSnapshot Snapshot() const;

 private:
  // One packet's checks, waiting for Publish.
  struct Pending {
    std::optional<util::IPAddr> client;
    std::optional<util::IPAddr> server;
    radius::PacketCode code = 0;
    bool has_secret = false;
    transaction::PacketChecks checks;
  };
  static constexpr size_t kMostPending = 256;

  void Count(const Pending& packet) REQUIRES(mu_);
  ClientChecks* FindClient(const util::IPAddr& address) REQUIRES(mu_);
  ServerChecks* FindServer(const util::IPAddr& address) REQUIRES(mu_);

  const size_t max_endpoints_;
  std::vector<Pending> pending_;  // the consumer's own
  mutable util::Mutex mu_;
  std::vector<ClientChecks> clients_ GUARDED_BY(mu_);
  std::vector<ServerChecks> servers_ GUARDED_BY(mu_);
  std::vector<bool> reported_ GUARDED_BY(mu_);  // by client index: told as a wrong secret
  uint64_t untracked_ GUARDED_BY(mu_) = 0;
  // The last client and server looked up: a burst of packets tends to come
  // from few peers, and a hash lookup costs more than comparing 17 bytes.
  size_t last_client_ GUARDED_BY(mu_) = SIZE_MAX;
  size_t last_server_ GUARDED_BY(mu_) = SIZE_MAX;
  // Places in the vectors; the consumer's own.
  AddressIndex client_index_ GUARDED_BY(mu_);
  AddressIndex server_index_ GUARDED_BY(mu_);
};

}  // namespace vexlon::auth
