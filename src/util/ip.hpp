#pragma once
// IP addresses as a 16-byte value with a family, and CIDR prefixes.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexlon::util {

class IPAddr {
 public:
  static IPAddr V4(const uint8_t bytes[4]);
  static IPAddr V4(uint32_t host_order);
  static IPAddr V6(const uint8_t bytes[16]);
  // Dotted quad or RFC 4291 text (an IPv4-mapped IPv6 text stays IPv6).
  static std::optional<IPAddr> Parse(std::string_view text);

  bool IsV4() const { return family_ == 4; }
  bool IsV6() const { return family_ == 6; }
  // The 4 (IPv4) or 16 (IPv6) address bytes.
  std::span<const uint8_t> Bytes() const { return {bytes_.data(), IsV4() ? 4u : 16u}; }
  // IPv4 addresses and IPv4-mapped IPv6 addresses as a 32-bit number.
  std::optional<uint32_t> V4Value() const;
  bool IsUnspecified() const;

  // Dotted quad for IPv4 and IPv4-mapped IPv6, RFC 5952 otherwise.
  std::string ToString() const;
  void AppendTo(std::string& out) const;
  // The same text written into buf instead of allocating (room for the longest
  // IPv6 text and its terminator); the view is valid while buf is.
  static constexpr size_t kTextSize = 46;
  std::string_view Format(std::span<char, kTextSize> buf) const;

  // The sixteen bytes as two words, an IPv4 address's four first and the rest
  // zero: for hashing and comparing without a byte loop, or copying a length
  // that varies (a narrow store read back wide stalls the load).
  std::array<uint64_t, 2> Words() const {
    std::array<uint64_t, 2> words;
    std::memcpy(words.data(), bytes_.data(), 16);
    return words;
  }

  // As two words: addresses are compared for every packet paired, counted or
  // filtered, and a comparison of the byte arrays was a call to memcmp.
  friend bool operator==(const IPAddr& a, const IPAddr& b) {
    const auto wa = a.Words();
    const auto wb = b.Words();
    return ((wa[0] ^ wb[0]) | (wa[1] ^ wb[1])) == 0 && a.family_ == b.family_;
  }

 private:
  std::array<uint8_t, 16> bytes_{};
  uint8_t family_ = 4;
};

// "<nil>" for an absent address, as the display texts print it.
std::string AddrText(const std::optional<IPAddr>& a);

class IPPrefix {
 public:
  // "10.0.0.0/8", "2001:db8::/32"; the address is masked to the prefix.
  static std::optional<IPPrefix> Parse(std::string_view text);
  // Whether ip lies in the prefix. IPv4-mapped IPv6 addresses match IPv4 prefixes.
  bool Contains(const IPAddr& ip) const;
  const IPAddr& Addr() const { return addr_; }
  int Bits() const { return bits_; }
  std::string ToString() const;

 private:
  IPAddr addr_;
  int bits_ = 0;
};

}  // namespace vexlon::util
