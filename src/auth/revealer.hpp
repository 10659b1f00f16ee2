#pragma once
// Hidden attributes made readable, only when the operator asked for it: the
// User-Password method (RFC 2865 section 5.2) and the salted Tunnel-Password
// method (RFC 2868 section 3.5), for every attribute the dictionaries mark
// encrypt=User-Password or encrypt=Tunnel-Password.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "auth/digest.hpp"
#include "auth/secret_book.hpp"
#include "radius/dictionary.hpp"
#include "radius/packet.hpp"
#include "transaction/checks.hpp"

namespace vexlon::auth {

// What an operator reads instead of a value that did not decrypt to text.
inline constexpr std::string_view kGarbageText = "decrypts to garbage \u2014 wrong shared secret?";

class Revealer {
 public:
  // Both are kept by reference and must outlive the revealer.
  Revealer(const radius::Dictionary& dict, const SecretBook& secrets);
  Revealer(const radius::Dictionary& dict, SecretBook&& secrets) = delete;

  // The clear values of packet's hidden attributes; request is an answer's
  // paired request (its authenticator salts the answer's values), or null.
  // Empty without a secret for the packet's client, or when nothing is hidden.
  std::vector<transaction::RevealedValue> Reveal(const radius::Packet& packet, const radius::Packet* request);

 private:
  enum class Method : uint8_t { UserPassword, TunnelPassword };
  struct Hidden {
    Method method;
    bool tagged;  // a tag octet leads the value
    bool text;    // the clear value is text (else bytes, shown in hex)
  };
  static uint64_t KeyOf(uint32_t vendor, uint32_t type) { return uint64_t{vendor} << 32 | type; }
  std::optional<std::string> Decrypt(const Hidden& hidden, Bytes value, std::string_view secret, Bytes authenticator);

  const SecretBook& secrets_;
  std::unordered_map<uint64_t, Hidden> hidden_;
  Md5 md5_;
};

}  // namespace vexlon::auth
