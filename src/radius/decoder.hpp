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
  util::Result<PacketRef> DecodeWithAddr(std::span<const uint8_t> data, std::optional<IPAddr> src_ip,
                                         uint16_t src_port, std::optional<IPAddr> dst_ip, uint16_t dst_port) const;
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

// The reason of an error that Decode returned.
DecodeFailure DecodeFailureOf(const util::Error& error);
// The reason in words, as the error messages begin ("packet too short").
std::string_view DecodeFailureText(DecodeFailure reason);

}  // namespace vexlon::radius
