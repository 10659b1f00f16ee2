#pragma once
// Datagrams for the secret's tests: RFC 2865 section 7.1's exchange, and
// helpers that decode bytes between two addresses and sign a datagram as a
// sender holding the secret would.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "auth/digest.hpp"
#include "radius/decoder.hpp"
#include "support/radius_message.hpp"

namespace vexlon::auth::testing {

inline std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> out;
  std::string digits;
  for (char c : hex) {
    if (c != ' ' && c != '\n') digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// RFC 2865 section 7.1: NAS 192.168.1.16 asks for "nemo" with the password
// "arctangent"; the shared secret is "xyzzy5461".
inline constexpr std::string_view kRFCSecret = "xyzzy5461";
inline const std::vector<uint8_t> kRFCAccessRequest = FromHex(
    "01 00 00 38 0f 40 3f 94 73 97 80 57 bd 83 d5 cb 98 f4 22 7a 01 06 6e 65 6d 6f 02 12 0d be 70 8d"
    "93 d4 13 ce 31 96 e4 3f 78 2a 0a ee 04 06 c0 a8 01 10 05 06 00 00 00 03");
inline const std::vector<uint8_t> kRFCAccessAccept = FromHex(
    "02 00 00 26 86 fe 22 0e 76 24 ba 2a 10 05 f6 bf 9b 55 e0 b2 06 06 00 00 00 01 0f 06 00 00 00 00"
    "0e 06 c0 a8 01 03");

inline radius::PacketRef DecodeBetween(const std::vector<uint8_t>& bytes, std::string_view from, std::string_view to,
                                       uint16_t from_port = 1645, uint16_t to_port = 1812) {
  radius::Decoder decoder(vexlon::testing::BuiltinDictionary());
  auto decoded = decoder.DecodeWithAddr(bytes, util::IPAddr::Parse(from), from_port, util::IPAddr::Parse(to), to_port);
  if (!decoded) throw std::runtime_error("test datagram does not decode");
  return *decoded;
}

// The Message-Authenticator's value offset, when the datagram has one.
inline size_t MessageAuthenticatorAt(const std::vector<uint8_t>& d) {
  for (size_t at = 20; at + 2 <= d.size() && d[at + 1] >= 2; at += d[at + 1]) {
    if (d[at] == 80) return at + 2;
  }
  return 0;
}

// Fills in what a sender with the secret computes: the Message-Authenticator
// (when the datagram carries one, zeroed) and then the authenticator, as
// RFC 3579 and RFC 5176 order them. request_auth: an answer's request's; empty
// for a request (signed: accounting-style, else its own nonce stays).
inline void Sign(std::vector<uint8_t>& d, std::string_view secret, bool signed_request,
                 const std::vector<uint8_t>& request_auth = {}) {
  Md5 md5;
  HmacMd5 hmac;
  if (signed_request) std::fill(d.begin() + 4, d.begin() + 20, 0);
  if (!request_auth.empty()) std::copy(request_auth.begin(), request_auth.end(), d.begin() + 4);
  if (const size_t ma = MessageAuthenticatorAt(d)) {
    std::fill(d.begin() + static_cast<std::ptrdiff_t>(ma), d.begin() + static_cast<std::ptrdiff_t>(ma) + 16, 0);
    const Digest mac = hmac.Of(AsBytes(secret), {d});
    std::copy(mac.begin(), mac.end(), d.begin() + static_cast<std::ptrdiff_t>(ma));
  }
  if (signed_request || !request_auth.empty()) {
    const Digest auth = md5.Of({d, AsBytes(secret)});
    std::copy(auth.begin(), auth.end(), d.begin() + 4);
  }
}

}  // namespace vexlon::auth::testing
