#pragma once
// What the shared secret proves of a packet, and the protocol hygiene a
// packet shows whether or not a secret is known. Computed once, when the
// packet arrives, and kept with the tracker's facts so that every output, the
// filter and the interface read the same verdicts.
#include <cstdint>
#include <string>
#include <string_view>

#include "radius/packet.hpp"

namespace vexlon::transaction {

// NotChecked: nothing of this kind to check (an Access-Request's random
// Request Authenticator; a packet without its datagram). Absent: only for the
// Message-Authenticator, which a packet may leave out.
enum class Verdict : uint8_t { NotChecked, Valid, Invalid, Unverifiable, Absent };

std::string_view VerdictName(Verdict v);

// The hygiene flags, one bit each (Blast-RADIUS, CVE-2024-3596, and RFC 3579
// section 3.2's rules).
enum Warning : uint8_t {
  kAccessRequestWithoutMessageAuthenticator = 1 << 0,
  kProxyStateWithoutMessageAuthenticator = 1 << 1,
  kAnswerWithoutMessageAuthenticator = 1 << 2,
  kMessageAuthenticatorNotFirst = 1 << 3,
  kProxyStateDiffers = 1 << 4,
  kAuthenticationAttributeInAccounting = 1 << 5,
};
inline constexpr int kWarningCount = 6;

// The fixed English text of one flag (its bit), as outputs and filters show it.
std::string_view WarningText(uint8_t bit);

struct PacketChecks {
  Verdict authenticator = Verdict::NotChecked;
  Verdict message_authenticator = Verdict::NotChecked;
  uint8_t warnings = 0;

  bool Empty() const {
    return authenticator == Verdict::NotChecked && message_authenticator == Verdict::NotChecked && warnings == 0;
  }
  // Some check failed.
  bool Forged() const { return authenticator == Verdict::Invalid || message_authenticator == Verdict::Invalid; }
  // Every check that could be made passed, and there was at least one.
  bool Authentic() const {
    return !Forged() && (authenticator == Verdict::Valid || message_authenticator == Verdict::Valid);
  }
  friend bool operator==(const PacketChecks&, const PacketChecks&) = default;
};

// A hidden attribute's clear value, shown only when the operator asked for
// it: the attribute's index in its packet, and its text (or, when it did not
// decrypt to readable text, the fixed warning in its place).
struct RevealedValue {
  uint32_t index = 0;
  bool garbage = false;
  std::string text;
};

// What the tracker asks of whoever knows the secrets. Called on the tracker's
// thread only, once per packet, in arrival order.
class Checker {
 public:
  virtual ~Checker() = default;
  // Whether answer's Response Authenticator proves it answers request: among
  // requests that reuse an identifier, the answer belongs to the one it was
  // computed from. False also when no secret is known.
  virtual bool Proves(const radius::Packet& answer, const radius::Packet& request) = 0;
  // Whether Proves can say anything for this answer (a secret is known).
  virtual bool CanProve(const radius::Packet& answer) = 0;
  // The verdicts and flags of packet; request is an answer's paired request,
  // or null (a request, or an answer whose request was not seen).
  PacketChecks Check(const radius::Packet& packet, const radius::Packet* request) {
    return Check(packet, request, request != nullptr ? request->Carries() : 0);
  }
  // The same, told what the request carries (radius::Packet::Carries): the
  // tracker keeps it with the open transaction, as the request itself is
  // seconds old and out of the cache, and is read only when it has to be.
  virtual PacketChecks Check(const radius::Packet& packet, const radius::Packet* request, uint8_t request_carries) = 0;
  // Makes what the checks counted since the last call visible to readers on
  // other threads; the feed calls it after each burst.
  virtual void Publish() {}
};

}  // namespace vexlon::transaction
