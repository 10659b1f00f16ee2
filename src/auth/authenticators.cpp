#include "auth/authenticators.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace vexlon::auth {
namespace {

constexpr size_t kHeader = 20;
constexpr uint8_t kProxyState = 33;
constexpr uint8_t kEAPMessage = 79;
constexpr uint8_t kMessageAuthenticator = 80;
constexpr std::array<uint8_t, 16> kZeros{};

// Equal without an early exit: how long a comparison took tells nothing of
// where a forged digest first differs.
bool SameDigest(const Digest& computed, Bytes given) {
  if (given.size() != computed.size()) return false;
  uint8_t diff = 0;
  for (size_t i = 0; i < computed.size(); ++i) diff = static_cast<uint8_t>(diff | (computed[i] ^ given[i]));
  return diff == 0;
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
  if (datagram.size() < kHeader) return scan;
  size_t at = kHeader;
  while (at + 2 <= datagram.size()) {
    const uint8_t type = datagram[at];
    const size_t len = datagram[at + 1];
    if (len < 2 || at + len > datagram.size()) return scan;
    if (type == kMessageAuthenticator && scan.message_authenticator == 0 && len == 18) {
      scan.message_authenticator = at + 2;
      scan.message_authenticator_first = at == kHeader;
    }
    scan.proxy_state = scan.proxy_state || type == kProxyState;
    scan.eap_message = scan.eap_message || type == kEAPMessage;
    at += len;
  }
  scan.well_formed = at == datagram.size();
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

bool Authenticators::RequestValid(Bytes datagram, std::string_view secret) {
  if (datagram.size() < kHeader) return false;
  const Digest d = md5_.Of({Message(datagram, kZeros, secret)});
  return SameDigest(d, datagram.subspan(4, 16));
}

bool Authenticators::ResponseValid(Bytes datagram, Bytes request_authenticator, std::string_view secret) {
  if (datagram.size() < kHeader || request_authenticator.size() != 16) return false;
  const Digest d = md5_.Of({Message(datagram, request_authenticator, secret)});
  return SameDigest(d, datagram.subspan(4, 16));
}

bool Authenticators::MessageAuthenticatorValid(Bytes datagram, size_t value_offset, Bytes authenticator,
                                               std::string_view secret) {
  if (value_offset < kHeader + 2 || value_offset + 16 > datagram.size() || authenticator.size() != 16) return false;
  const Bytes message = Message(datagram, authenticator, {});
  std::memset(scratch_.data() + value_offset, 0, 16);
  const Digest d = hmac_.Of(AsBytes(secret), {message});
  return SameDigest(d, datagram.subspan(value_offset, 16));
}

}  // namespace vexlon::auth
