#pragma once
// Decoded RADIUS packets and their attributes.
//
// A packet is one allocation: the header below, then its AVP array, then an arena
// of bytes holding the datagram (Raw) and every value text that is not already a
// slice of it. AVPs find their bytes through offsets relative to themselves, so
// they are only valid inside their packet: take them by reference, never copy.
// Packets are built by PacketBuilder, shared through PacketRef, and immutable.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "radius/attr_type.hpp"
#include "radius/name_store.hpp"
#include "util/ip.hpp"
#include "util/time.hpp"

namespace vexlon::radius {

using util::IPAddr;
using util::Timestamp;

// Room for AVP::ValueText. The text of every value a datagram can carry fits
// inline ("0x" and two hex digits for each of at most 253 octets); only a longer
// value spelled out in a detail file goes to the heap, and a reused buffer keeps
// that room. Keep one per text that must stay alive at the same time.
class ValueTextBuffer {
 public:
  ValueTextBuffer() = default;
  ValueTextBuffer(const ValueTextBuffer&) = delete;
  ValueTextBuffer& operator=(const ValueTextBuffer&) = delete;

 private:
  friend class AVP;
  std::array<char, 2 + 2 * 253> chars_;
  std::string spill_;
};

class AVP {
 public:
  AVP(const AVP&) = delete;
  AVP& operator=(const AVP&) = delete;

  uint8_t Type() const { return IsVSA() ? 26 : static_cast<uint8_t>(number_); }
  uint32_t VendorID() const { return vendor_id_; }
  // As wide as the vendor's type field: one, two or four octets.
  uint32_t VendorType() const { return IsVSA() ? number_ : 0; }
  std::string_view Name() const { return NameView(name_); }
  // The name's identity: equal pointers mean equal names (the converse does not hold).
  NameRef NameHandle() const { return name_; }
  std::span<const uint8_t> RawValue() const { return {At(raw_word_ & kOffsetMask), raw_len_}; }
  AttrType DataType() const { return static_cast<AttrType>(Bits() & kTypeMask); }
  std::string_view StringVal() const { return {reinterpret_cast<const char*>(At(str_word_ & kOffsetMask)), str_len_}; }
  uint32_t IntegerVal() const { return HasTypedValue(kIntegerValue) ? value_ : 0; }
  std::optional<IPAddr> IPAddrVal() const;
  std::optional<IPAddr> IPv6AddrVal() const;
  // The zero time when the attribute has no date.
  Timestamp DateVal() const;
  std::optional<uint8_t> Tag() const {
    return Tagged() ? std::optional<uint8_t>(static_cast<uint8_t>((raw_word_ >> 24) & kTagMask)) : std::nullopt;
  }
  bool Tagged() const { return (Bits() & kTagged) != 0; }
  // Built from text (detail files) rather than wire bytes: the text is what it shows.
  bool FromText() const { return (Bits() & kFromText) != 0; }
  // A text-built attribute whose value was not converted to its type: every
  // display shows the text it was read from.
  bool ShowsReadText() const;

  // The display text by data type ("Start", "10.0.0.1", "0x0a0b", ...): the one
  // definition of an attribute's value text that filters, session fields, output
  // formats and the interface all show. Allocates nothing for a value from the
  // wire: the view points into the packet or into buf, and is valid while both are
  // and until buf is used again.
  std::string_view ValueText(ValueTextBuffer& buf) const;
  std::string StringValue() const;
  void AppendStringValue(std::string& out) const;

 private:
  friend class PacketBuilder;
  AVP() = default;

  // Which typed value value_ holds follows from the data type; kHasValue says
  // whether the value was long enough to hold one.
  enum ValueKind : uint8_t { kNoValue, kIntegerValue, kIPv4Value, kIPv6Value, kDateValue };
  static ValueKind KindOf(AttrType t);
  bool HasTypedValue(ValueKind k) const { return (Bits() & kHasValue) != 0 && KindOf(DataType()) == k; }
  uint8_t Bits() const { return static_cast<uint8_t>(str_word_ >> 24); }
  bool IsVSA() const { return (raw_word_ >> 31) != 0; }
  const uint8_t* At(uint32_t rel) const { return reinterpret_cast<const uint8_t*>(this) + rel; }

  static constexpr uint8_t kTypeMask = 0x1f;
  static constexpr uint8_t kTagged = 0x20;
  static constexpr uint8_t kFromText = 0x40;
  static constexpr uint8_t kHasValue = 0x80;

  NameRef name_ = nullptr;
  uint32_t vendor_id_ = 0;
  // The type octet, or for a vendor sub-attribute (IsVSA(), type 26) its type:
  // vendor type fields run to four octets, and only a type-26 attribute has one.
  uint32_t number_ = 0;
  uint32_t value_ = 0;  // integer, IPv4 bytes, date seconds, or offset of 16 IPv6 bytes
  // Offsets are relative to this AVP. A packet spans at most kMaxPacketAllocation,
  // which 24 bits hold; the high octets hold the rest without growing the AVP.
  static constexpr uint32_t kOffsetMask = 0xffffff;
  static constexpr uint32_t kTagMask = 0x7f;  // RFC 2868 tags run to 31
  uint32_t raw_word_ = 0;                     // raw value offset; tag in bits 24-30; bit 31: vendor sub-attribute
  uint32_t str_word_ = 0;  // string value offset; bits 24-31: data type, tagged, from-text, has-value
  uint16_t raw_len_ = 0;
  uint16_t str_len_ = 0;
};

// Every offset inside a packet's allocation fits an AVP's 24-bit offset fields.
inline constexpr size_t kMaxPacketAllocation = size_t{1} << 24;

class PacketRef;

// Top-level attributes that checks of a packet's datagram look for (RFC 2865
// Proxy-State, RFC 3579 EAP-Message and Message-Authenticator), noted as the
// packet is built: a packet that carries none of them is not walked again to
// find out. Bits of Packet::Carries().
inline constexpr uint8_t kCarriesProxyState = 1 << 0;
inline constexpr uint8_t kCarriesEAPMessage = 1 << 1;
inline constexpr uint8_t kCarriesMessageAuthenticator = 1 << 2;

class Packet {
 public:
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;

  PacketCode Code() const { return code_; }
  uint8_t Identifier() const { return identifier_; }
  uint16_t Length() const { return length_; }
  std::span<const uint8_t, 16> Authenticator() const { return std::span<const uint8_t, 16>(auth_, 16); }
  std::span<const AVP> Attributes() const { return {reinterpret_cast<const AVP*>(this + 1), attr_count_}; }
  std::span<const uint8_t> Raw() const { return {Arena() + raw_off_, raw_len_}; }
  const Timestamp& Time() const { return timestamp_; }
  std::optional<IPAddr> SrcIP() const { return has_src_ ? std::optional<IPAddr>(src_ip_) : std::nullopt; }
  uint16_t SrcPort() const { return src_port_; }
  std::optional<IPAddr> DstIP() const { return has_dst_ ? std::optional<IPAddr>(dst_ip_) : std::nullopt; }
  uint16_t DstPort() const { return dst_port_; }

  // The first attribute whose name equals name exactly, or nullptr.
  const AVP* Get(std::string_view name) const;
  // Display text of that attribute, or "".
  std::string GetString(std::string_view name) const;

  // Bytes of the single allocation that holds this packet.
  size_t AllocationSize() const { return alloc_size_; }

  // The dictionary its attributes' interned names come from (none when not
  // said), and whether any name was copied into the packet instead: a name
  // that dictionary does not know cannot be among them then, and a filter on
  // it need not look at the attributes at all.
  const void* NameSource() const { return name_source_; }
  bool HasCopiedNames() const { return copied_names_; }

  // Which of the kCarries* attributes it has among its own (not a vendor's).
  uint8_t Carries() const { return carries_; }

  // Asks for the whole packet to be brought into the cache, for a reader
  // about to look at it; its first line must be there already (or have been
  // asked for a while ago), as its size is read from it.
  void Prefetch() const {
    const auto* bytes = reinterpret_cast<const char*>(this);
    for (size_t at = 64; at < alloc_size_; at += 64) __builtin_prefetch(bytes + at);
  }

 private:
  friend class PacketBuilder;
  friend class PacketRef;
  Packet() = default;
  const uint8_t* Arena() const { return reinterpret_cast<const uint8_t*>(this + 1) + sizeof(AVP) * attr_count_; }

  mutable std::atomic<uint32_t> refs_{0};
  uint32_t attr_count_ = 0;
  uint32_t raw_off_ = 0;
  uint32_t raw_len_ = 0;
  uint32_t alloc_size_ = 0;
  PacketCode code_ = 0;
  uint8_t identifier_ = 0;
  uint16_t length_ = 0;
  uint16_t src_port_ = 0;
  uint16_t dst_port_ = 0;
  bool has_src_ = false;
  bool has_dst_ = false;
  bool copied_names_ = false;
  uint8_t carries_ = 0;
  // In the first cache line with the code: a filter on a name no packet has
  // reads nothing else of a packet.
  const void* name_source_ = nullptr;
  uint8_t auth_[16] = {};
  Timestamp timestamp_;
  IPAddr src_ip_;
  IPAddr dst_ip_;
};

// A shared, counted reference to an immutable packet.
class PacketRef {
 public:
  PacketRef() = default;
  PacketRef(const PacketRef& o) noexcept : p_(o.p_) { Retain(); }
  PacketRef(PacketRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  PacketRef& operator=(const PacketRef& o) noexcept {
    if (p_ != o.p_) {
      PacketRef copy(o);
      std::swap(p_, copy.p_);
    }
    return *this;
  }
  PacketRef& operator=(PacketRef&& o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~PacketRef() { Release(); }

  const Packet* Get() const { return p_; }
  const Packet& operator*() const { return *p_; }
  const Packet* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const PacketRef& a, const PacketRef& b) { return a.p_ == b.p_; }
  void Reset() { PacketRef().swap(*this); }
  void swap(PacketRef& o) noexcept { std::swap(p_, o.p_); }
  uint32_t UseCount() const { return p_ ? p_->refs_.load(std::memory_order_relaxed) : 0; }

 private:
  friend class PacketBuilder;
  explicit PacketRef(const Packet* p) : p_(p) { Retain(); }
  void Retain() const {
    if (p_) p_->refs_.fetch_add(1, std::memory_order_relaxed);
  }
  // Inline: every step of a packet through the consumer takes and lets go
  // of references; only the last one frees, out of line.
  void Release() {
    if (p_ != nullptr && p_->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) Free(p_);
    p_ = nullptr;
  }
  static void Free(const Packet* p);

  const Packet* p_ = nullptr;
};

}  // namespace vexlon::radius
