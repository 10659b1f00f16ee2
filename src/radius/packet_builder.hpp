#pragma once
// Builds a Packet in a single allocation. Sources fill a builder (the decoder from
// wire bytes, the detail follower from text, tests by hand) and call Build().
// A builder can be reused: Build() resets it and keeps its buffers.
#include <span>
#include <string_view>
#include <vector>

#include "radius/packet.hpp"

namespace vexlon::radius {

class PacketBuilder {
 public:
  void Reset();

  void SetCode(PacketCode c) { code_ = c; }
  void SetIdentifier(uint8_t id) { identifier_ = id; }
  void SetLength(uint16_t len) { length_ = len; }
  // Copies the datagram into the arena as Raw (the authenticator too when it has
  // 20 octets). Must come before any attribute; value offsets of the *At setters
  // count from its first octet.
  void SetRaw(std::span<const uint8_t> raw);
  void SetTimestamp(const Timestamp& t) { timestamp_ = t; }
  void SetSource(std::optional<IPAddr> ip, uint16_t port);
  void SetDestination(std::optional<IPAddr> ip, uint16_t port);

  // Starts a new attribute; the setters below apply to the newest one. Only a
  // type-26 attribute carries a vendor type.
  void BeginAttr(uint8_t type, uint32_t vendor_id, uint32_t vendor_type);
  // The dictionary every name given to SetName comes from (none: unsaid).
  void SetNameSource(const void* dictionary) { name_source_ = dictionary; }
  // A name the dictionary holds (outlives the packet).
  void SetName(NameRef interned);
  // Any other name: copied into the packet.
  void SetNameCopy(std::string_view name);
  void SetDataType(AttrType t);
  void SetTag(uint8_t tag);
  void SetFromText();
  // Raw value / string value as a slice of Raw, or as a copy.
  void SetRawValueAt(uint32_t raw_offset, uint32_t len);
  void SetRawValue(std::span<const uint8_t> bytes);
  void SetStringAt(uint32_t raw_offset, uint32_t len);
  void SetString(std::string_view text);
  // The typed value must suit the data type (integer for integer, byte, short and
  // signed; IPv4 for ipaddr; IPv6 for ipv6addr; date for date): the type decides
  // how it is read back.
  void SetInteger(uint32_t v);
  void SetIPv4(const uint8_t bytes[4]);
  void SetIPv6At(uint32_t raw_offset);
  void SetIPv6(const uint8_t bytes[16]);
  void SetDate(uint32_t unix_seconds);

  // The packet, in one allocation of at most kMaxPacketAllocation bytes:
  // attributes that would carry it past that are left out, with all after them.
  PacketRef Build();

 private:
  struct Draft {
    NameRef interned;
    int64_t name_off;  // arena offset of a copied name (NameRef points 2 past it), -1 if none
    uint32_t vendor_id, vendor_type;
    uint32_t raw_off, raw_len, str_off, str_len;
    uint32_t value;
    uint32_t arena_start;  // arena size when the attribute began: what it adds lies beyond
    AttrType data_type;
    uint8_t type, tag, value_kind;
    bool tagged, from_text;
  };
  // How many attributes, from the first, fit one allocation.
  size_t AttrsThatFit() const;
  uint32_t Append(const void* data, size_t len);
  Draft& Last() { return attrs_.back(); }

  PacketCode code_ = 0;
  uint8_t identifier_ = 0;
  uint16_t length_ = 0;
  uint8_t auth_[16] = {};
  uint32_t raw_len_ = 0;
  Timestamp timestamp_;
  std::optional<IPAddr> src_, dst_;
  uint16_t src_port_ = 0, dst_port_ = 0;
  std::vector<Draft> attrs_;
  std::vector<uint8_t> arena_;
  const void* name_source_ = nullptr;
  bool copied_names_ = false;
  uint8_t carries_ = 0;
};

}  // namespace vexlon::radius
