/*
 * Builds RADIUS packets for tests. Message collects attributes as wire bytes through a
 * WireBuilder, and Build runs those bytes through the real decoder over the process-wide built-in
 * dictionary, passing datagram addresses only when From or To set them. When At or AtUnix set a
 * time, the decoded packet is copied attribute by attribute through a PacketBuilder carrying that
 * timestamp, because the decoder stamps the time of decoding. A message that fails to decode
 * throws rather than returning a packet.
 */
#pragma once
// RADIUS messages for tests, written as a NAS or server would send them and
// decoded by the real decoder over the built-in dictionaries:
//
//   Message(code::AccessRequest, 7).User("alice").NAS("10.0.0.1").From("10.0.0.1").Build()
//
// The decoder stamps packets with the current time; At() gives a packet another
// time (the packet is decoded and then rebuilt with that time).
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "radius/decoder.hpp"
#include "radius/embedded.hpp"
#include "radius/packet_builder.hpp"
#include "support/wire.hpp"
#include "util/ip.hpp"
#include "util/time.hpp"

namespace vexlon::testing {

// The built-in dictionaries, loaded once per process.
inline const radius::Dictionary& BuiltinDictionary() {
  // A function-local static, so the dictionaries are loaded on the first call only, and every
  // later caller shares the same instance.
  static const std::unique_ptr<radius::Dictionary> dict = radius::LoadEmbeddedDictionaries();
  return *dict;
}

// A copy of p with another timestamp.
inline radius::PacketRef Restamp(const radius::Packet& p, const util::Timestamp& t) {
  // Rebuilds from the decoded packet: raw bytes and header first, then addresses, then each
  // attribute with its name, type, tag and raw value.
  radius::PacketBuilder b;
  b.SetRaw(p.Raw());
  b.SetCode(p.Code());
  b.SetIdentifier(p.Identifier());
  b.SetLength(p.Length());
  b.SetTimestamp(t);
  b.SetSource(p.SrcIP(), p.SrcPort());
  b.SetDestination(p.DstIP(), p.DstPort());
  for (const radius::AVP& a : p.Attributes()) {
    b.BeginAttr(a.Type(), a.VendorID(), a.VendorType());
    b.SetNameCopy(a.Name());
    b.SetDataType(a.DataType());
    if (auto tag = a.Tag()) b.SetTag(*tag);
    b.SetRawValue(a.RawValue());
    // An empty string value is not carried over, so the copy keeps the builder's default for it.
    if (!a.StringVal().empty()) b.SetString(a.StringVal());
    // Only integer and address types get a typed value; every other data type keeps just its raw
    // value and string.
    switch (a.DataType()) {
      case radius::AttrType::Integer:
      case radius::AttrType::Uint32:
      case radius::AttrType::Byte:
      case radius::AttrType::Short:
      case radius::AttrType::Signed:
        b.SetInteger(a.IntegerVal());
        break;
      case radius::AttrType::IPAddr:
      case radius::AttrType::IPv4Addr:
        // Set only when the decoder produced an address for this attribute; otherwise only the raw
        // value is copied.
        if (auto ip = a.IPAddrVal()) b.SetIPv4(ip->Bytes().data());
        break;
      case radius::AttrType::IPv6Addr:
        if (auto ip = a.IPv6AddrVal()) b.SetIPv6(ip->Bytes().data());
        break;
      default:
        break;
    }
  }
  return b.Build();
}

// Acct-Status-Type values.
inline constexpr uint32_t kStart = 1;
inline constexpr uint32_t kStop = 2;
inline constexpr uint32_t kInterimUpdate = 3;
inline constexpr uint32_t kAccountingOn = 7;

class Message {
 public:
  // Only the code and identifier go into the header here; attributes are appended by the calls
  // below, in call order.
  explicit Message(uint8_t code, uint8_t identifier = 1) : wire_(code, identifier) {}

  Message& User(std::string_view v) { return Str(1, v); }
  Message& NAS(std::string_view dotted) { return IP(4, dotted); }
  Message& Framed(std::string_view dotted) { return IP(8, dotted); }
  Message& Reply(std::string_view v) { return Str(18, v); }
  Message& Calling(std::string_view v) { return Str(31, v); }
  Message& Status(uint32_t v) { return U32(40, v); }
  Message& InOctets(uint32_t v) { return U32(42, v); }
  Message& OutOctets(uint32_t v) { return U32(43, v); }
  Message& SessionId(std::string_view v) { return Str(44, v); }
  Message& SessionTime(uint32_t v) { return U32(46, v); }
  Message& Cause(uint32_t v) { return U32(49, v); }
  Message& InGigawords(uint32_t v) { return U32(52, v); }
  Message& OutGigawords(uint32_t v) { return U32(53, v); }
  Message& Str(uint8_t type, std::string_view v) {
    wire_.String(type, v);
    return *this;
  }
  Message& U32(uint8_t type, uint32_t v) {
    wire_.U32(type, v);
    return *this;
  }
  Message& IP(uint8_t type, std::string_view dotted) {
    wire_.IPv4(type, dotted);
    return *this;
  }
  Message& Raw(uint8_t type, const std::vector<uint8_t>& v) {
    wire_.Raw(type, v);
    return *this;
  }

  Message& Auth(uint8_t fill) {
    wire_.Authenticator(fill);
    return *this;
  }
  // Datagram ports (1812 on both sides unless given).
  Message& Ports(uint16_t src, uint16_t dst) {
    src_port_ = src;
    dst_port_ = dst;
    return *this;
  }
  // Datagram addresses; absent unless given.
  Message& From(std::string_view ip) {
    src_ = util::IPAddr::Parse(ip);
    return *this;
  }
  Message& To(std::string_view ip) {
    dst_ = util::IPAddr::Parse(ip);
    return *this;
  }
  // The packet time, instead of the time of decoding.
  Message& At(const util::Timestamp& t) {
    time_ = t;
    return *this;
  }
  Message& AtUnix(int64_t unixSeconds, int64_t nanos = 0) {
    return At(util::Timestamp::FromUnixLocal(unixSeconds, nanos));
  }

  radius::PacketRef Build() const {
    radius::Decoder decoder(BuiltinDictionary());
    auto decoded = decoder.DecodeWithAddr(wire_.Bytes(), src_, src_ ? src_port_ : 0, dst_, dst_ ? dst_port_ : 0);
    if (!decoded) throw std::runtime_error("test message does not decode: " + decoded.error().Message());
    // Without At, the packet keeps the decoder's own timestamp.
    if (!time_) return *decoded;
    return Restamp(**decoded, *time_);
  }

 private:
  WireBuilder wire_;
  std::optional<util::IPAddr> src_, dst_;
  // Both default to 1812 but reach the decoder only when the matching address was given.
  uint16_t src_port_ = 1812;
  uint16_t dst_port_ = 1812;
  std::optional<util::Timestamp> time_;
};

}  // namespace vexlon::testing
