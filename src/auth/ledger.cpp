#include "auth/ledger.hpp"

#include <bit>

#include "radius/attr_type.hpp"

namespace vexlon::auth {
namespace {

using radius::code::kAccessAccept;
using radius::code::kAccessChallenge;
using radius::code::kAccessReject;
using radius::code::kAccessRequest;

// Only the flags raised are visited: most packets raise one or none.
template <size_t N>
void CountWarnings(std::array<uint64_t, N>& counts, uint8_t warnings) {
  for (unsigned rest = warnings; rest != 0; rest &= rest - 1) {
    const auto bit = static_cast<size_t>(std::countr_zero(rest));
    if (bit < N) ++counts[bit];
  }
}

}  // namespace

std::string_view RequireDecisionText(RequireDecision d) {
  switch (d) {
    case RequireDecision::NoAccessRequests:
      return "no Access-Request seen";
    case RequireDecision::Required:
      return "required: every Access-Request carries Message-Authenticator";
    case RequireDecision::RequiredLate:
      return "required from its first Message-Authenticator on: later Access-Requests without one are dropped";
    case RequireDecision::NotRequired:
      return "not required: no Access-Request carries Message-Authenticator (exposed to Blast-RADIUS)";
  }
  return "";
}

ClientChecks* Ledger::FindClient(const util::IPAddr& address) {
  if (last_client_ < clients_.size() && clients_[last_client_].address == address) return &clients_[last_client_];
  uint32_t found = client_index_.Find(address);
  if (found == AddressIndex::kNone) {
    if (clients_.size() >= max_endpoints_) return nullptr;
    found = static_cast<uint32_t>(clients_.size());
    client_index_.Insert(address, found);
    clients_.push_back(ClientChecks{.address = address});
    reported_.push_back(false);
  }
  last_client_ = found;
  return &clients_[found];
}

ServerChecks* Ledger::FindServer(const util::IPAddr& address) {
  if (last_server_ < servers_.size() && servers_[last_server_].address == address) return &servers_[last_server_];
  uint32_t found = server_index_.Find(address);
  if (found == AddressIndex::kNone) {
    if (servers_.size() >= max_endpoints_) return nullptr;
    found = static_cast<uint32_t>(servers_.size());
    server_index_.Insert(address, found);
    servers_.push_back(ServerChecks{.address = address});
  }
  last_server_ = found;
  return &servers_[found];
}

void Ledger::Add(const std::optional<util::IPAddr>& client, const std::optional<util::IPAddr>& server,
                 radius::PacketCode code, const transaction::PacketChecks& checks, bool has_secret) {
  pending_.push_back(Pending{client, server, code, has_secret, checks});
  if (pending_.size() >= kMostPending) Publish();
}

void Ledger::Publish() {
  if (pending_.empty()) return;
  {
    util::MutexLock lock(mu_);
    for (const Pending& packet : pending_) Count(packet);
  }
  pending_.clear();
}

void Ledger::Count(const Pending& packet) {
  using transaction::Verdict;
  const auto& [client, server, code, has_secret, checks] = packet;
  if (client) {
    ClientChecks* found = FindClient(*client);
    if (found == nullptr) {
      ++untracked_;
    } else {
      ClientChecks& c = *found;
      c.has_secret = has_secret;
      ++c.packets;
      ++c.authenticator[static_cast<size_t>(checks.authenticator)];
      ++c.message_authenticator[static_cast<size_t>(checks.message_authenticator)];
      CountWarnings(c.warnings, checks.warnings);
      const bool made = checks.authenticator == Verdict::Valid || checks.authenticator == Verdict::Invalid ||
                        checks.message_authenticator == Verdict::Valid ||
                        checks.message_authenticator == Verdict::Invalid;
      if (made) {
        ++c.checkable;
        ++(checks.Forged() ? c.failed : c.passed);
      }
      if (code == kAccessRequest) {
        ++c.access_requests;
        // A forged attribute does not switch the requirement on: the server
        // drops that packet before it looks.
        const bool carries =
            checks.message_authenticator == Verdict::Valid || checks.message_authenticator == Verdict::Unverifiable;
        if (carries) ++c.access_requests_with_message_authenticator;
        switch (c.require) {
          case RequireDecision::NoAccessRequests:
            c.require = carries ? RequireDecision::Required : RequireDecision::NotRequired;
            break;
          case RequireDecision::NotRequired:
            if (carries) c.require = RequireDecision::RequiredLate;
            break;
          case RequireDecision::Required:
          case RequireDecision::RequiredLate:
            if (checks.message_authenticator == Verdict::Absent) {
              ++c.would_drop;
              c.require = RequireDecision::RequiredLate;
            }
            break;
        }
      }
    }
  }
  if (server) {
    ServerChecks* found = FindServer(*server);
    if (found == nullptr) {
      ++untracked_;
    } else {
      ServerChecks& s = *found;
      const bool answer = code == kAccessAccept || code == kAccessReject || code == kAccessChallenge || code == 5 ||
                          code == 41 || code == 42 || code == 44 || code == 45;
      if (answer) {
        ++s.answers;
        if ((checks.warnings & transaction::kAnswerWithoutMessageAuthenticator) != 0) {
          ++s.answers_without_message_authenticator;
        }
        if (checks.Forged()) ++s.failed;
      }
      CountWarnings(s.warnings, checks.warnings);
    }
  }
}

std::vector<util::IPAddr> Ledger::TakeWrongSecrets(uint64_t at_least) {
  Publish();
  std::vector<util::IPAddr> found;
  util::MutexLock lock(mu_);
  for (size_t i = 0; i < clients_.size(); ++i) {
    const ClientChecks& c = clients_[i];
    if (reported_[i] || !c.WrongSecret() || c.failed < at_least) continue;
    reported_[i] = true;
    found.push_back(c.address);
  }
  return found;
}

ChecksSnapshot Ledger::Snapshot() const {
  util::MutexLock lock(mu_);
  return ChecksSnapshot{clients_, servers_, untracked_};
}

}  // namespace vexlon::auth
