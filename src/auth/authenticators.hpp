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

// What one datagram's proofs came to; a proof not asked for is false.
struct Proofs {
  bool authenticator = false;
  bool message_authenticator = false;
};

class Authenticators {
 public:
  // Both proofs of a datagram, over one layout of it. `authenticator` is what
  // its Authenticator field held while its sender computed them, the same
  // for both: the request's for an answer, zeros for an accounting-style
  // request, its own for Access-Request and Status-Server.
  // - check_authenticator: MD5(Code, Identifier, Length, authenticator,
  //   attributes, secret) is the Request or Response Authenticator.
  // - value_offset (of a Message-Authenticator's value; 0: none):
  //   HMAC-MD5 keyed by the secret over the datagram with `authenticator` in
  //   the Authenticator field and the attribute's value zeroed.
  Proofs Prove(Bytes datagram, Bytes authenticator, bool check_authenticator, size_t value_offset,
               std::string_view secret);

 private:
  // The datagram as its sender digested it, `authenticator` in the
  // Authenticator field and `secret` after it, in scratch_.
  Bytes Message(Bytes datagram, Bytes authenticator, std::string_view secret);

  Md5 md5_;
  HmacMd5 hmac_;
  std::vector<uint8_t> scratch_;  // the datagram as its sender digested it
};

}  // namespace vexlon::auth
