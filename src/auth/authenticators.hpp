#pragma once
// The three proofs a shared secret gives of a datagram: the Request
// Authenticator of accounting and dynamic-authorization requests (RFC 2866
// section 3, RFC 5176 section 2.3), the Response Authenticator of every answer
// (RFC 2865 section 3), and the Message-Authenticator attribute (RFC 3579
// section 3.2, RFC 5176 section 3.4). Works on the datagram's bytes, up to
// the length its header gives.
#include <cstdint>
#include <string_view>
#include <vector>

#include "auth/digest.hpp"

namespace vexlon::auth {

// What one walk of the attributes finds. Offsets are of the value.
struct AttributeScan {
  bool well_formed = false;          // header and every attribute length fit
  size_t message_authenticator = 0;  // value offset of the first, 0 when absent
  bool message_authenticator_first = false;
  bool proxy_state = false;
  bool eap_message = false;
};

// The datagram cut to its header's length; empty when it is shorter than a header.
Bytes DatagramOf(Bytes raw);
AttributeScan ScanAttributes(Bytes datagram);

class Authenticators {
 public:
  // MD5(Code, Identifier, Length, 16 zero octets, attributes, secret) is the
  // Request Authenticator.
  bool RequestValid(Bytes datagram, std::string_view secret);
  // MD5(Code, Identifier, Length, the request's authenticator, attributes,
  // secret) is the Response Authenticator.
  bool ResponseValid(Bytes datagram, Bytes request_authenticator, std::string_view secret);
  // HMAC-MD5 keyed by the secret over the datagram with the attribute's value
  // zeroed and `authenticator` in the Authenticator field: the packet's own for
  // Access-Request and Status-Server, zeros for other requests, the request's
  // for answers.
  bool MessageAuthenticatorValid(Bytes datagram, size_t value_offset, Bytes authenticator, std::string_view secret);

 private:
  // The datagram as its sender digested it, `authenticator` in the
  // Authenticator field and `secret` after it, in scratch_.
  Bytes Message(Bytes datagram, Bytes authenticator, std::string_view secret);

  Md5 md5_;
  HmacMd5 hmac_;
  std::vector<uint8_t> scratch_;  // the datagram as its sender digested it
};

}  // namespace vexlon::auth
