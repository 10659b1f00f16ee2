#pragma once
// Wire decoder: one RADIUS datagram (RFC 2865 layout) into one Packet, naming and
// typing attributes through the dictionary. A passive observer's decoder: it
// never checks authenticators and never decrypts. Pure: no I/O, no logging.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "radius/dictionary.hpp"
#include "radius/packet.hpp"
#include "util/error.hpp"

namespace vexlon::radius {

inline constexpr size_t kMinPacketLength = 20;
inline constexpr size_t kMaxPacketLength = 4096;

class Decoder {
 public:
  explicit Decoder(const Dictionary& dict) : Dict(&dict) {}

  util::Result<PacketRef> Decode(std::span<const uint8_t> data) const;
  util::Result<PacketRef> DecodeWithAddr(std::span<const uint8_t> data, std::optional<IPAddr> src_ip, uint16_t src_port,
                                         std::optional<IPAddr> dst_ip, uint16_t dst_port) const;
  // A datagram taken from a packet capture: stamped with the capture's time,
  // not the time of decoding.
  util::Result<PacketRef> DecodeCaptured(std::span<const uint8_t> data, const IPAddr& src_ip, uint16_t src_port,
                                         const IPAddr& dst_ip, uint16_t dst_port, const Timestamp& captured) const;

  const Dictionary* Dict;
};

inline Decoder NewDecoder(const Dictionary& dict) { return Decoder(dict); }

// Why a datagram did not decode, one reason per kind of decode error.
enum class DecodeFailure : uint8_t {
  kPacketTooShort,
  kInvalidPacketLength,
  kLengthExceedsData,
  kTruncatedAttribute,
  kInvalidAttributeLength,
  kAttributeExceedsData,
};
inline constexpr size_t kDecodeFailureKinds = 6;

// Why and where a datagram did not decode. Every error Decode returns carries
// one (util::Error::Detail), and its message is written from it alone.
struct DecodeProblem {
  DecodeFailure reason = DecodeFailure::kPacketTooShort;
  // Where the attribute at fault begins, counted from the first attribute
  // octet (octet 20); 0 for the header's failures.
  size_t offset = 0;
  // The length at fault: the datagram's size (too short), the declared packet
  // length, or the attribute's length octet.
  size_t length = 0;
  // The datagram's size, when the declared packet length exceeds it.
  size_t available = 0;
};

// The error for a problem: "packet too short: 3 bytes (minimum 20)", attribute
// problems within "decoding attributes: ...", the problem as its detail.
util::Error DecodeError(const DecodeProblem& problem);
// The problem an error from Decode carries; nullptr for any other error.
const DecodeProblem* DecodeProblemOf(const util::Error& error);
// The reason in words, for counts by reason ("packet too short").
std::string_view DecodeFailureText(DecodeFailure reason);

}  // namespace vexlon::radius
