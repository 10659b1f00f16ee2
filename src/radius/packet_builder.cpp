/*
 * Gathers a packet's header fields, plus one Draft per attribute, while value bytes and copied
 * names go onto one growing arena. The setters after BeginAttr act on the newest Draft through
 * Last(), so BeginAttr must come first. SetRaw must come before either, so that Raw begins the
 * arena. Build measures what fits in kMaxPacketAllocation and cuts off trailing attributes. It
 * then copies everything into one aligned allocation and turns arena offsets into offsets relative
 * to each AVP. Finally it resets the builder, whose vectors keep their capacity.
 */
#include "radius/packet_builder.hpp"

#include <array>
#include <cstring>
#include <new>

namespace vexlon::radius {
namespace {

// The kCarries* bit of each attribute type: a table rather than tests, on the
// path of every attribute decoded.
constexpr std::array<uint8_t, 256> kCarriesOf = [] {
  // Only these three types set a bit; every other entry is zero, so OR-ing it into carries_
  // changes nothing.
  std::array<uint8_t, 256> bits{};
  bits[33] = kCarriesProxyState;
  bits[79] = kCarriesEAPMessage;
  bits[80] = kCarriesMessageAuthenticator;
  return bits;
}();

}  // namespace

void PacketBuilder::Reset() {
  code_ = 0;
  identifier_ = 0;
  length_ = 0;
  std::memset(auth_, 0, sizeof auth_);
  raw_len_ = 0;
  timestamp_ = Timestamp();
  src_.reset();
  dst_.reset();
  src_port_ = dst_port_ = 0;
  // clear() keeps capacity, so a reused builder does not reallocate for packets of similar size.
  attrs_.clear();
  arena_.clear();
  name_source_ = nullptr;
  copied_names_ = false;
  carries_ = 0;
}

uint32_t PacketBuilder::Append(const void* data, size_t len) {
  auto off = static_cast<uint32_t>(arena_.size());
  arena_.insert(arena_.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + len);
  return off;
}

void PacketBuilder::SetRaw(std::span<const uint8_t> raw) {
  // Clearing first puts Raw at arena offset 0. That is why Build sets raw_off_ to 0, and why the
  // *At setters can pass datagram offsets unchanged.
  arena_.clear();
  arena_.reserve(raw.size() + 256);
  Append(raw.data(), raw.size());
  raw_len_ = static_cast<uint32_t>(raw.size());
  // Octets 4 to 19 of a RADIUS header are the authenticator; a shorter datagram leaves auth_ as it
  // was.
  if (raw.size() >= 20) std::memcpy(auth_, raw.data() + 4, 16);
}

void PacketBuilder::SetSource(std::optional<IPAddr> ip, uint16_t port) {
  src_ = ip;
  src_port_ = port;
}

void PacketBuilder::SetDestination(std::optional<IPAddr> ip, uint16_t port) {
  dst_ = ip;
  dst_port_ = port;
}

void PacketBuilder::BeginAttr(uint8_t type, uint32_t vendor_id, uint32_t vendor_type) {
  // A vendor's attributes begin with type 26, which marks nothing.
  carries_ |= kCarriesOf[type];
  // name_off -1 means no copied name. arena_start records the arena size at this point, so
  // AttrsThatFit can drop this attribute together with every byte it appends.
  attrs_.push_back(Draft{nullptr, -1, vendor_id, type == 26 ? vendor_type : 0, 0, 0, 0, 0, 0,
                         static_cast<uint32_t>(arena_.size()), AttrType::Octets, type, 0, 0, false, false});
}

void PacketBuilder::SetName(NameRef interned) {
  Last().interned = interned;
  // Cancels any earlier copied name, so the last name setter wins.
  Last().name_off = -1;
}

void PacketBuilder::SetNameCopy(std::string_view name) {
  if (name.size() > 0xffff) name = name.substr(0, 0xffff);
  auto off = static_cast<uint32_t>(arena_.size());
  // For example, "Foo" takes 6 bytes: two length bytes, three characters and a NUL.
  arena_.resize(arena_.size() + NameFootprint(name));
  WriteName(reinterpret_cast<char*>(arena_.data() + off), name);
  Last().interned = nullptr;
  Last().name_off = off;
  // This tells filters that a name outside the name source may be present.
  copied_names_ = true;
}

void PacketBuilder::SetDataType(AttrType t) { Last().data_type = t; }

void PacketBuilder::SetTag(uint8_t tag) {
  // Seven bits, to fit bits 24 to 30 of AVP::raw_word_.
  Last().tag = tag & 0x7f;
  Last().tagged = true;
}

void PacketBuilder::SetFromText() { Last().from_text = true; }

void PacketBuilder::SetRawValueAt(uint32_t raw_offset, uint32_t len) {
  Last().raw_off = raw_offset;
  // Capped because AVP::raw_len_ is 16 bits wide.
  Last().raw_len = std::min<uint32_t>(len, 0xffff);
}

void PacketBuilder::SetRawValue(std::span<const uint8_t> bytes) {
  if (bytes.size() > 0xffff) bytes = bytes.first(0xffff);
  uint32_t off = Append(bytes.data(), bytes.size());
  SetRawValueAt(off, static_cast<uint32_t>(bytes.size()));
}

void PacketBuilder::SetStringAt(uint32_t raw_offset, uint32_t len) {
  Last().str_off = raw_offset;
  Last().str_len = std::min<uint32_t>(len, 0xffff);
}

void PacketBuilder::SetString(std::string_view text) {
  if (text.size() > 0xffff) text = text.substr(0, 0xffff);
  uint32_t off = Append(text.data(), text.size());
  SetStringAt(off, static_cast<uint32_t>(text.size()));
}

void PacketBuilder::SetInteger(uint32_t v) {
  // value_kind 1 to 4 follow AVP::ValueKind (integer, IPv4, IPv6, date). Build tests only for
  // nonzero and for 3.
  Last().value_kind = 1;
  Last().value = v;
}

void PacketBuilder::SetIPv4(const uint8_t bytes[4]) {
  Last().value_kind = 2;
  std::memcpy(&Last().value, bytes, 4);
}

void PacketBuilder::SetIPv6At(uint32_t raw_offset) {
  Last().value_kind = 3;
  // An arena offset, which Build turns into one relative to the AVP.
  Last().value = raw_offset;
}

void PacketBuilder::SetIPv6(const uint8_t bytes[16]) { SetIPv6At(Append(bytes, 16)); }

void PacketBuilder::SetDate(uint32_t unix_seconds) {
  Last().value_kind = 4;
  Last().value = unix_seconds;
}

size_t PacketBuilder::AttrsThatFit() const {
  // Wire packets are far below the limit; only endless text records reach it.
  auto total = [&](size_t n) {
    // Attribute n's arena_start is where the bytes of attributes n and later begin. Keeping the
    // first n attributes therefore counts the arena only up to that point.
    const size_t arena_end = n < attrs_.size() ? attrs_[n].arena_start : arena_.size();
    return sizeof(Packet) + sizeof(AVP) * n + arena_end;
  };
  size_t n = attrs_.size();
  while (n > 0 && total(n) > kMaxPacketAllocation) --n;
  return n;
}

PacketRef PacketBuilder::Build() {
  static_assert(sizeof(AVP) == 32, "AVP layout is part of the memory budget");
  if (size_t fit = AttrsThatFit(); fit < attrs_.size()) {
    // Cutting at the first dropped attribute's start removes every byte it and the later
    // attributes appended, since each attribute appends only after its own BeginAttr.
    arena_.resize(attrs_[fit].arena_start);
    attrs_.resize(fit);
  }
  const size_t head = sizeof(Packet) + sizeof(AVP) * attrs_.size();
  const size_t total = head + arena_.size();
  // Aligned new; PacketRef::Free must pair it with aligned delete.
  void* mem = ::operator new(total, std::align_val_t(alignof(Packet)));
  auto* p = new (mem) Packet();
  p->attr_count_ = static_cast<uint32_t>(attrs_.size());
  p->raw_off_ = 0;
  p->raw_len_ = raw_len_;
  p->alloc_size_ = static_cast<uint32_t>(total);
  p->code_ = code_;
  p->identifier_ = identifier_;
  p->length_ = length_;
  std::memcpy(p->auth_, auth_, 16);
  p->timestamp_ = timestamp_;
  if (src_) p->src_ip_ = *src_, p->has_src_ = true;
  if (dst_) p->dst_ip_ = *dst_, p->has_dst_ = true;
  p->src_port_ = src_port_;
  p->dst_port_ = dst_port_;
  p->name_source_ = name_source_;
  p->copied_names_ = copied_names_;
  p->carries_ = carries_;

  auto* base = static_cast<uint8_t*>(mem);
  uint8_t* arena = base + head;
  if (!arena_.empty()) std::memcpy(arena, arena_.data(), arena_.size());
  auto* avps = reinterpret_cast<AVP*>(p + 1);
  for (size_t i = 0; i < attrs_.size(); ++i) {
    const Draft& d = attrs_[i];
    AVP* a = new (avps + i) AVP();
    auto rel = [&](uint32_t arena_off) {
      // The arena lies after all the AVPs, so the difference is positive. For example, with three
      // attributes the arena starts 96 bytes past AVP 0, so arena offset 10 becomes 106.
      return static_cast<uint32_t>((arena + arena_off) - reinterpret_cast<uint8_t*>(a));
    };
    // A copied name's NameRef points 2 past its length bytes, as WriteName returns.
    a->name_ = d.name_off >= 0 ? reinterpret_cast<const char*>(arena + d.name_off + 2) : d.interned;
    a->vendor_id_ = d.vendor_id;
    const bool vsa = d.type == 26;
    a->number_ = vsa ? d.vendor_type : d.type;
    const uint32_t bits = (static_cast<uint8_t>(d.data_type) & AVP::kTypeMask) | (d.tagged ? AVP::kTagged : 0) |
                          (d.from_text ? AVP::kFromText : 0) | (d.value_kind != 0 ? AVP::kHasValue : 0);
    // Bit 31 marks a vendor sub-attribute; number_ then holds the vendor type.
    a->raw_word_ = rel(d.raw_off) | (uint32_t{d.tag} & AVP::kTagMask) << 24 | (vsa ? 1u << 31 : 0);
    a->str_word_ = rel(d.str_off) | bits << 24;
    a->raw_len_ = static_cast<uint16_t>(d.raw_len);
    a->str_len_ = static_cast<uint16_t>(d.str_len);
    // Only the IPv6 value is an arena offset that needs relocating.
    a->value_ = d.value_kind == 3 ? rel(d.value) : d.value;
  }
  PacketRef ref(p);
  // The packet already holds copies of everything, so clearing now readies the builder for the
  // next packet.
  Reset();
  return ref;
}

}  // namespace vexlon::radius
