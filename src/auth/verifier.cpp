#include "auth/verifier.hpp"

#include <algorithm>
#include <optional>

#include "radius/attr_type.hpp"
#include "radius/wire_attributes.hpp"
#include "transaction/codes.hpp"

namespace vexlon::auth {
namespace {

using transaction::PacketChecks;
using transaction::Verdict;

using radius::code::kAccessAccept;
using radius::code::kAccessChallenge;
using radius::code::kAccessReject;
using radius::code::kAccessRequest;
using radius::code::kAccountingRequest;
using radius::code::kCoARequest;
using radius::code::kDisconnectRequest;
using radius::code::kStatusServer;
constexpr uint8_t kProxyState = 33;
constexpr std::array<uint8_t, 16> kZeros{};

// Requests whose Request Authenticator is a digest rather than a nonce.
bool SignedRequest(radius::PacketCode code) {
  return code == kAccountingRequest || code == kDisconnectRequest || code == kCoARequest;
}

bool AccessAnswer(radius::PacketCode code) {
  return code == kAccessAccept || code == kAccessReject || code == kAccessChallenge;
}

// Blast-RADIUS forges Access answers through Access traffic only.
bool AccessTraffic(radius::PacketCode code) {
  return code == kAccessRequest || code == kStatusServer || AccessAnswer(code);
}

// The Proxy-State values of a datagram, in order, compared one by one.
bool SameProxyStates(Bytes a, Bytes b) {
  auto next = [](radius::WireAttributes& attributes) -> std::optional<Bytes> {
    radius::WireAttributes::Attribute attribute;
    while (attributes.Next(attribute)) {
      if (attribute.type == kProxyState) return attribute.value;
    }
    return std::nullopt;
  };
  radius::WireAttributes in_a(a);
  radius::WireAttributes in_b(b);
  for (;;) {
    const std::optional<Bytes> va = next(in_a);
    const std::optional<Bytes> vb = next(in_b);
    if (!va || !vb) return !va && !vb;
    if (!std::equal(va->begin(), va->end(), vb->begin(), vb->end())) return false;
  }
}

}  // namespace

std::optional<util::IPAddr> ClientOf(const radius::Packet& packet) {
  return transaction::IsAnswer(packet.Code()) ? packet.DstIP() : packet.SrcIP();
}

std::optional<util::IPAddr> ServerOf(const radius::Packet& packet) {
  return transaction::IsAnswer(packet.Code()) ? packet.SrcIP() : packet.DstIP();
}

uint8_t HygieneWarnings(radius::PacketCode code, Bytes datagram, const AttributeScan& scan,
                        const radius::Packet* request, uint8_t request_carries) {
  uint8_t w = 0;
  const bool has_ma = scan.message_authenticator != 0;
  if (code == kAccessRequest && !has_ma) w |= transaction::kAccessRequestWithoutMessageAuthenticator;
  if (scan.proxy_state && !has_ma && AccessTraffic(code)) w |= transaction::kProxyStateWithoutMessageAuthenticator;
  if (AccessAnswer(code) && !has_ma) w |= transaction::kAnswerWithoutMessageAuthenticator;
  if (has_ma && !scan.message_authenticator_first) w |= transaction::kMessageAuthenticatorNotFirst;
  if (code == kAccountingRequest && (has_ma || scan.eap_message)) {
    w |= transaction::kAuthenticationAttributeInAccounting;
  }
  // Most traffic carries no Proxy-State: then neither datagram is walked (the
  // request's is seconds old, out of the cache).
  if (request != nullptr && transaction::IsAnswer(code) &&
      (scan.proxy_state || (request_carries & radius::kCarriesProxyState) != 0)) {
    const Bytes asked = DatagramOf(request->Raw());
    if (!asked.empty() && !SameProxyStates(datagram, asked)) w |= transaction::kProxyStateDiffers;
  }
  return w;
}

bool Verifier::CanProve(const radius::Packet& answer) {
  return secrets_.Find(ClientOf(answer)).has_value() && !DatagramOf(answer.Raw()).empty();
}

bool Verifier::Proves(const radius::Packet& answer, const radius::Packet& request) {
  const auto secret = secrets_.Find(ClientOf(answer));
  const Bytes datagram = DatagramOf(answer.Raw());
  if (!secret || datagram.empty()) return false;
  return authenticators_.Prove(datagram, request.Authenticator(), true, 0, *secret).authenticator;
}

PacketChecks Verifier::Check(const radius::Packet& packet, const radius::Packet* request, uint8_t request_carries) {
  PacketChecks checks;
  const Bytes datagram = DatagramOf(packet.Raw());
  // A packet read from a detail file has no datagram: nothing to prove.
  if (datagram.empty()) return checks;
  const radius::PacketCode code = packet.Code();
  const bool answer = transaction::IsAnswer(code);
  const std::optional<util::IPAddr> client = ClientOf(packet);
  const std::optional<std::string_view> secret = secrets_.Find(client);
  // A decoded packet's attributes all fit its datagram; one that carries none
  // of the attributes looked for is not walked.
  const AttributeScan scan = packet.Carries() == 0 ? AttributeScan{.well_formed = true} : ScanAttributes(datagram);
  checks.warnings = HygieneWarnings(code, datagram, scan, request, request_carries);

  const bool signed_packet = SignedRequest(code) || answer;
  const bool has_ma = scan.message_authenticator != 0;
  checks.message_authenticator = has_ma ? Verdict::Unverifiable : Verdict::Absent;
  if (signed_packet) checks.authenticator = Verdict::Unverifiable;
  // An answer's proofs both need its request; a request's, only the secret.
  if (secret && (!answer || request != nullptr) && (signed_packet || has_ma)) {
    // What the Authenticator field held while the sender computed them.
    const Bytes held = answer                                              ? Bytes(request->Authenticator())
                       : (code == kAccessRequest || code == kStatusServer) ? datagram.subspan(4, 16)
                                                                           : Bytes(kZeros);
    const Proofs proofs = authenticators_.Prove(datagram, held, signed_packet, scan.message_authenticator, *secret);
    if (signed_packet) checks.authenticator = proofs.authenticator ? Verdict::Valid : Verdict::Invalid;
    if (has_ma) checks.message_authenticator = proofs.message_authenticator ? Verdict::Valid : Verdict::Invalid;
  }
  ledger_.Add(client, ServerOf(packet), code, checks, secret.has_value());
  return checks;
}

}  // namespace vexlon::auth
