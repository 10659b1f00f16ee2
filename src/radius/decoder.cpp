/*
 * Turns one RADIUS datagram into a Packet. DecodeDatagram checks the 20-octet header and its
 * declared length, loads a per-thread PacketBuilder with the header fields, time and addresses,
 * and then has AttributeWalker go over the attributes. The walker records where each value lies,
 * names it from the dictionary or with a formatted fallback name, and decodes the value by its
 * dictionary type. Vendor-Specific attributes (type 26) are split into sub-attributes using the
 * vendor's type and length widths. A malformed attribute list fails the whole decode with a
 * DecodeProblem that DecodeError turns into a message, whereas malformed vendor data only ends the
 * reading of that attribute's sub-attributes.
 */
#include "radius/decoder.hpp"

#include <fmt/format.h>

#include "radius/packet_builder.hpp"

namespace vexlon::radius {
namespace {

// Both helpers read network byte order, e.g. octets 01 02 give 258 from Be16.
uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t Be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

// Fallback names ("Attr-250", "Cisco-Attr-250", "Vendor-12345-Attr-7") are
// formatted into a small stack buffer and copied into the packet.
void SetFallbackName(PacketBuilder& b, fmt::memory_buffer& scratch) {
  b.SetNameCopy(std::string_view(scratch.data(), scratch.size()));
}

class AttributeWalker {
 public:
  AttributeWalker(const Dictionary& dict, PacketBuilder& b, std::span<const uint8_t> packet)
      : dict_(dict), b_(b), pkt_(packet) {}

  // Walks octets [20, end) of the packet; nothing when every attribute fits,
  // else what is wrong with the first that does not (offsets count from 20).
  std::optional<DecodeProblem> Walk(size_t end) {
    size_t off = 0;
    // DecodeDatagram has already checked end >= 20, so this subtraction cannot wrap.
    const size_t area = end - kMinPacketLength;
    while (off < area) {
      // A single remaining octet cannot hold both the type and the length.
      if (area - off < 2) return Problem(DecodeFailure::kTruncatedAttribute, off, 0);
      const size_t at = kMinPacketLength + off;
      uint8_t t = pkt_[at];
      uint8_t n = pkt_[at + 1];
      // The length octet counts the two header octets, so a value below 2 is impossible. A length
      // of 0 would also leave off unchanged for ever.
      if (n < 2) return Problem(DecodeFailure::kInvalidAttributeLength, off, n);
      // Example: with 10 attribute octets, an attribute at offset 6 with length 6 ends at 12 > 10
      // and is reported with offset 6 and length 6.
      if (off + n > area) return Problem(DecodeFailure::kAttributeExceedsData, off, n);
      // 7 octets are the 2 header octets, the 4-octet vendor id and at least one more. A shorter
      // type 26 is decoded as a standard attribute.
      if (t == 26 && n >= 7) {
        DecodeVSA(static_cast<uint32_t>(at + 2), n - 2u);
      } else {
        DecodeStandard(t, static_cast<uint32_t>(at + 2), n - 2u);
      }
      off += n;
    }
    return std::nullopt;
  }

 private:
  static DecodeProblem Problem(DecodeFailure reason, size_t offset, size_t length) {
    return {.reason = reason, .offset = offset, .length = length};
  }

  void DecodeStandard(uint8_t t, uint32_t voff, uint32_t vlen) {
    // A standard attribute is begun with vendor and sub-type 0, and its raw value is recorded
    // before any dictionary lookup, so even unknown attributes keep their bytes.
    b_.BeginAttr(t, 0, 0);
    b_.SetRawValueAt(voff, vlen);
    const DictAttr* def = dict_.LookupAttr(0, t);
    if (def == nullptr) {
      fmt::memory_buffer name;
      fmt::format_to(std::back_inserter(name), "Attr-{}", t);
      SetFallbackName(b_, name);
      return;
    }
    b_.SetName(def->name_ref);
    b_.SetDataType(def->DataType);
    bool tagged = false;
    // A first octet from 0x01 to 0x1f is taken as the tag and removed from the value; any other
    // first octet stays part of the value. Example: the tagged integer 01 00 00 0D gives tag 1,
    // and the three octets left take the three-octet path in DecodeValue, giving 13.
    if (def->Flags.HasTag && vlen > 0) {
      uint8_t first = pkt_[voff];
      if (first >= 0x01 && first <= 0x1f) {
        b_.SetTag(first);
        tagged = true;
        ++voff;
        --vlen;
      }
    }
    DecodeValue(*def, voff, vlen, tagged);
  }

  void DecodeVSA(uint32_t voff, uint32_t vlen) {
    if (vlen < 4) return;
    const uint32_t vendor_id = Be32(&pkt_[voff]);
    // Vendor id 0 names no vendor: its sub-attributes are never looked up, or
    // one could pose as the standard attribute of the same number.
    const DictVendor* vendor = vendor_id == 0 ? nullptr : dict_.LookupVendor(vendor_id);
    // An unknown vendor, or id 0, falls back to a one-octet type and a one-octet length.
    const int tl_def = vendor ? vendor->Format.TypeLen : 1;
    const int ll_def = vendor ? vendor->Format.LenLen : 1;
    // A user dictionary may declare any width; a negative one describes no
    // layout at all, and reading by it would walk backwards or never advance.
    if (tl_def < 0 || ll_def < 0) return;
    // 64-bit arithmetic: huge declared widths must not wrap around.
    const size_t tl = static_cast<size_t>(tl_def);
    const size_t ll = static_cast<size_t>(ll_def);
    // end is one past the last octet of the Vendor-Specific value. Sub-attributes begin after the
    // 4-octet vendor id.
    const size_t end = size_t{voff} + vlen;
    size_t pos = voff + 4;
    while (pos < end) {
      // The type and length fields of the next sub-attribute must both fit before either is read.
      if (pos + tl + ll > end) return;
      // The whole type field; widths other than 1, 2 and 4 read one octet, as
      // no dictionary in use declares them.
      uint32_t sub_type;
      if (tl == 4) {
        sub_type = Be32(&pkt_[pos]);
      } else if (tl == 2) {
        sub_type = Be16(&pkt_[pos]);
      } else {
        sub_type = pkt_[pos];
      }
      const size_t type_width = tl;
      size_t sub_len;
      if (ll == 0) {
        // A width of 0 means there is no length field, so the sub-attribute runs to the end of the
        // value.
        sub_len = end - pos;
      } else if (ll == 2) {
        sub_len = Be16(&pkt_[pos + type_width]);
      } else {
        // Any other length width reads a single octet right after the type field.
        sub_len = pkt_[pos + type_width];
      }
      // sub_len includes the header fields. If it were shorter than them, pos would not advance
      // and payload_len would wrap. Example: with widths 1 and 1 and sub_len 6, the payload is 4
      // octets at pos + 2.
      if (sub_len < tl + ll || pos + sub_len > end) return;
      const auto payload = static_cast<uint32_t>(pos + tl + ll);
      const auto payload_len = static_cast<uint32_t>(sub_len - tl - ll);
      b_.BeginAttr(26, vendor_id, sub_type);
      b_.SetRawValueAt(payload, payload_len);
      const DictAttr* def = vendor_id == 0 ? nullptr : dict_.LookupAttr(vendor_id, sub_type);
      if (def != nullptr) {
        b_.SetName(def->name_ref);
        b_.SetDataType(def->DataType);
        DecodeValue(*def, payload, payload_len, false);
      } else {
        fmt::memory_buffer name;
        if (vendor) {
          fmt::format_to(std::back_inserter(name), "{}-Attr-{}", vendor->Name, sub_type);
        } else {
          fmt::format_to(std::back_inserter(name), "Vendor-{}-Attr-{}", vendor_id, sub_type);
        }
        SetFallbackName(b_, name);
      }
      pos += sub_len;
    }
  }

  // The number is always stored. When the dictionary names that value, the name is stored as the
  // string as well.
  void NamedInteger(const DictAttr& def, uint32_t v) {
    b_.SetInteger(v);
    if (const DictValue* named = Dictionary::LookupValueOf(def, v)) b_.SetString(named->ValueName);
  }

  // Values too short for their type are left undecoded, keeping only the raw value set earlier.
  // Types without a case here, such as octets, vsa or tlv, keep only their raw value too.
  void DecodeValue(const DictAttr& def, uint32_t off, uint32_t m, bool tag_taken) {
    const uint8_t* p = &pkt_[0] + off;
    switch (def.DataType) {
      case AttrType::String:
      case AttrType::Text:
        // Strings are recorded by their position in the datagram rather than by their bytes.
        b_.SetStringAt(off, m);
        break;
      case AttrType::Integer:
      case AttrType::Uint32:
        if (m >= 4) {
          NamedInteger(def, Be32(p));
        } else if (tag_taken && m == 3) {
          // RFC 2868: a tagged integer keeps only three value octets.
          NamedInteger(def, (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
        }
        break;
      case AttrType::IPAddr:
      case AttrType::IPv4Addr:
        // Longer values are read from their first four octets only.
        if (m >= 4) b_.SetIPv4(p);
        break;
      case AttrType::IPv6Addr:
        if (m >= 16) b_.SetIPv6At(off);
        break;
      case AttrType::Date:
        if (m >= 4) b_.SetDate(Be32(p));
        break;
      case AttrType::Byte:
        if (m >= 1) NamedInteger(def, p[0]);
        break;
      case AttrType::Short:
        if (m >= 2) NamedInteger(def, Be16(p));
        break;
      case AttrType::Signed:
        if (m >= 4) b_.SetInteger(Be32(p));
        break;
      default:
        break;
    }
  }

  const Dictionary& dict_;
  PacketBuilder& b_;
  std::span<const uint8_t> pkt_;
};

// The addresses are optional because a plain Decode has none to give.
struct Addresses {
  std::optional<IPAddr> src_ip;
  uint16_t src_port;
  std::optional<IPAddr> dst_ip;
  uint16_t dst_port;
};

util::Result<PacketRef> DecodeDatagram(const Dictionary& dict, std::span<const uint8_t> data, const Addresses* addrs,
                                       const Timestamp* captured = nullptr) {
  // At least 20 octets must be present before the length in octets 2 and 3 is read.
  if (data.size() < kMinPacketLength) {
    return util::Fail(DecodeError({.reason = DecodeFailure::kPacketTooShort, .length = data.size()}));
  }
  // A capture's time takes precedence over the time of decoding.
  const Timestamp now = captured != nullptr ? *captured : Timestamp::Now();
  const uint32_t length = Be16(&data[2]);
  // For example, a declared length of 10 or of 5000 is rejected here.
  if (length < kMinPacketLength || length > kMaxPacketLength) {
    return util::Fail(DecodeError({.reason = DecodeFailure::kInvalidPacketLength, .length = length}));
  }
  // Octets beyond the declared length are ignored, because only data.first(length) is decoded.
  if (data.size() < length) {
    return util::Fail(
        DecodeError({.reason = DecodeFailure::kLengthExceedsData, .length = length, .available = data.size()}));
  }
  // One builder per thread keeps its buffers: decoding allocates only the packet.
  thread_local PacketBuilder builder;
  // Reset clears the previous packet from this thread's builder before it is reused.
  builder.Reset();
  auto packet = data.first(length);
  builder.SetRaw(packet);
  builder.SetCode(data[0]);
  builder.SetIdentifier(data[1]);
  builder.SetLength(static_cast<uint16_t>(length));
  builder.SetTimestamp(now);
  if (addrs != nullptr) {
    builder.SetSource(addrs->src_ip, addrs->src_port);
    builder.SetDestination(addrs->dst_ip, addrs->dst_port);
  }
  builder.SetNameSource(&dict);
  AttributeWalker walker(dict, builder, packet);
  if (auto problem = walker.Walk(length)) {
    // On failure the builder is reset, so it does not keep the partly built packet.
    builder.Reset();
    return util::Fail(DecodeError(*problem));
  }
  return builder.Build();
}

}  // namespace

// The three attribute failures are wrapped in "decoding attributes". Every message carries the
// problem itself as its detail, with kind Decode.
util::Error DecodeError(const DecodeProblem& p) {
  auto error = [&p](std::string message) {
    return util::Error::WithDetail(std::move(message), util::ErrorKind::Decode, p);
  };
  switch (p.reason) {
    case DecodeFailure::kPacketTooShort:
      return error(fmt::format("packet too short: {} bytes (minimum {})", p.length, kMinPacketLength));
    case DecodeFailure::kInvalidPacketLength:
      return error(fmt::format("invalid packet length: {}", p.length));
    case DecodeFailure::kLengthExceedsData:
      return error(fmt::format("packet length {} exceeds available data {}", p.length, p.available));
    case DecodeFailure::kTruncatedAttribute:
      return util::Error::Wrap("decoding attributes", error(fmt::format("truncated attribute at offset {}", p.offset)));
    case DecodeFailure::kInvalidAttributeLength:
      return util::Error::Wrap("decoding attributes",
                               error(fmt::format("invalid attribute length {} at offset {}", p.length, p.offset)));
    case DecodeFailure::kAttributeExceedsData:
      return util::Error::Wrap(
          "decoding attributes",
          error(fmt::format("attribute length {} exceeds remaining data at offset {}", p.length, p.offset)));
  }
  // This line is reached only for a reason value outside the enumerators.
  return error("undecodable datagram");
}

const DecodeProblem* DecodeProblemOf(const util::Error& error) { return error.Detail<DecodeProblem>(); }

std::string_view DecodeFailureText(DecodeFailure reason) {
  switch (reason) {
    case DecodeFailure::kPacketTooShort:
      return "packet too short";
    case DecodeFailure::kInvalidPacketLength:
      return "invalid packet length";
    case DecodeFailure::kLengthExceedsData:
      return "packet length exceeds available data";
    case DecodeFailure::kTruncatedAttribute:
      return "truncated attribute";
    case DecodeFailure::kInvalidAttributeLength:
      return "invalid attribute length";
    case DecodeFailure::kAttributeExceedsData:
      return "attribute length exceeds remaining data";
  }
  return "undecodable";
}

// Decode passes no addresses, so the packet is stamped with the time of decoding.
util::Result<PacketRef> Decoder::Decode(std::span<const uint8_t> data) const {
  return DecodeDatagram(*Dict, data, nullptr);
}

util::Result<PacketRef> Decoder::DecodeWithAddr(std::span<const uint8_t> data, std::optional<IPAddr> src_ip,
                                                uint16_t src_port, std::optional<IPAddr> dst_ip,
                                                uint16_t dst_port) const {
  Addresses addrs{src_ip, src_port, dst_ip, dst_port};
  return DecodeDatagram(*Dict, data, &addrs);
}

util::Result<PacketRef> Decoder::DecodeCaptured(std::span<const uint8_t> data, const IPAddr& src_ip, uint16_t src_port,
                                                const IPAddr& dst_ip, uint16_t dst_port,
                                                const Timestamp& captured) const {
  // The captured addresses always have values, and they are stored in the same optional fields
  // that DecodeWithAddr uses.
  Addresses addrs{src_ip, src_port, dst_ip, dst_port};
  return DecodeDatagram(*Dict, data, &addrs, &captured);
}

}  // namespace vexlon::radius
