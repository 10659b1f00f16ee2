#pragma once
// The shared secrets put to work on every packet: the authenticators and the
// Message-Authenticator verified, the hygiene flags raised, and each packet
// counted for its client and server. The transaction tracker calls it once
// per packet, on the feed's consumer thread; a packet that fails is still
// shown, only marked.
#include "auth/authenticators.hpp"
#include "auth/ledger.hpp"
#include "auth/secret_book.hpp"
#include "transaction/checks.hpp"

namespace vexlon::auth {

// The hygiene flags of a datagram, which need no secret. request is an
// answer's paired request, or null, and request_carries what it carries
// (radius::Packet::Carries).
uint8_t HygieneWarnings(radius::PacketCode code, Bytes datagram, const AttributeScan& scan,
                        const radius::Packet* request, uint8_t request_carries);

class Verifier final : public transaction::Checker {
 public:
  explicit Verifier(SecretBook secrets) : secrets_(std::move(secrets)) {}

  bool Proves(const radius::Packet& answer, const radius::Packet& request) override;
  bool CanProve(const radius::Packet& answer) override;
  using transaction::Checker::Check;
  transaction::PacketChecks Check(const radius::Packet& packet, const radius::Packet* request,
                                  uint8_t request_carries) override;
  void Publish() override { ledger_.Publish(); }

  const SecretBook& Secrets() const { return secrets_; }
  Ledger& Counts() { return ledger_; }
  const Ledger& Counts() const { return ledger_; }

 private:
  SecretBook secrets_;
  Authenticators authenticators_;
  Ledger ledger_;
};

// The client end of a packet: the sender of a request, the destination of an
// answer.
std::optional<util::IPAddr> ClientOf(const radius::Packet& packet);
std::optional<util::IPAddr> ServerOf(const radius::Packet& packet);

}  // namespace vexlon::auth
