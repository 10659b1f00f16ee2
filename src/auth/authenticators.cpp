#include "auth/authenticators.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "radius/wire_attributes.hpp"

namespace vexlon::auth {
namespace {

constexpr size_t kHeader = 20;
constexpr uint8_t kProxyState = 33;
constexpr uint8_t kEAPMessage = 79;
constexpr uint8_t kMessageAuthenticator = 80;

// Equal without an early exit: how long a comparison took tells nothing of
// where a forged digest first differs.
bool SameDigest(const Digest& computed, Bytes given) {
  if (given.size() != computed.size()) return false;
  uint64_t a[2];
  uint64_t b[2];
  std::memcpy(a, computed.data(), sizeof a);
  std::memcpy(b, given.data(), sizeof b);
  return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
}

}  // namespace

Bytes DatagramOf(Bytes raw) {
  if (raw.size() < kHeader) return {};
  const size_t length = size_t{raw[2]} << 8 | raw[3];
  if (length < kHeader) return {};
  return raw.first(std::min(length, raw.size()));
}

AttributeScan ScanAttributes(Bytes datagram) {
  AttributeScan scan;
  radius::WireAttributes attributes(datagram);
  radius::WireAttributes::Attribute a;
  while (attributes.Next(a)) {
    if (a.type == kMessageAuthenticator && scan.message_authenticator == 0 && a.value.size() == 16) {
      scan.message_authenticator = a.offset + 2;
      scan.message_authenticator_first = a.offset == kHeader;
    }
    scan.proxy_state = scan.proxy_state || a.type == kProxyState;
    scan.eap_message = scan.eap_message || a.type == kEAPMessage;
  }
  scan.well_formed = attributes.Whole();
  return scan;
}

// Nettle's update pays per piece (a call, and a copy of whatever part of a
// block a piece leaves), and a datagram digested as it arrives would be four
// or five pieces: the header, the substituted Authenticator, the attributes
// (split around a zeroed Message-Authenticator) and the secret. Laid out once
// here, the message costs one update, its whole blocks digested in place.
Bytes Authenticators::Message(Bytes datagram, Bytes authenticator, std::string_view secret) {
  const size_t size = datagram.size() + secret.size();
  if (scratch_.size() < size) scratch_.resize(size);
  uint8_t* at = scratch_.data();
  std::memcpy(at, datagram.data(), 4);
  std::memcpy(at + 4, authenticator.data(), 16);
  std::memcpy(at + kHeader, datagram.data() + kHeader, datagram.size() - kHeader);
  if (!secret.empty()) std::memcpy(at + datagram.size(), secret.data(), secret.size());
  return {scratch_.data(), size};
}

Proofs Authenticators::Prove(Bytes datagram, Bytes authenticator, bool check_authenticator, size_t value_offset,
                             std::string_view secret) {
  Proofs proofs;
  if (datagram.size() < kHeader || authenticator.size() != 16) return proofs;
  const bool check_message_authenticator =
      value_offset != 0 && value_offset >= kHeader + 2 && value_offset + 16 <= datagram.size();
  if (!check_authenticator && !check_message_authenticator) return proofs;
  // Laid out once with the secret after it: the HMAC covers the datagram
  // alone, with the attribute's value zeroed while it runs.
  const Bytes message = Message(datagram, authenticator, check_authenticator ? secret : std::string_view{});
  if (check_message_authenticator) {
    uint8_t* value = scratch_.data() + value_offset;
    std::memset(value, 0, 16);
    proofs.message_authenticator =
        SameDigest(hmac_.Of(AsBytes(secret), {message.first(datagram.size())}), datagram.subspan(value_offset, 16));
    std::memcpy(value, datagram.data() + value_offset, 16);
  }
  if (check_authenticator) proofs.authenticator = SameDigest(md5_.Of({message}), datagram.subspan(4, 16));
  return proofs;
}

}  // namespace vexlon::auth
