/*
 * Reads attribute values back out of the packed AVP fields, finds attributes by name, and frees a
 * packet. ValueText chooses the text by data type. It writes numbers, addresses, dates and hex
 * into the caller's buffer, and returns views into that buffer or into the packet. Free undoes the
 * aligned operator new in PacketBuilder::Build.
 */
#include "radius/packet.hpp"

#include <charconv>
#include <cstring>
#include <new>

#include "util/text.hpp"

namespace vexlon::radius {

// The builder stores only whether some typed value was set (kHasValue), not which kind. So this
// mapping must agree with the typed setter that was used for each data type.
AVP::ValueKind AVP::KindOf(AttrType t) {
  switch (t) {
    case AttrType::Integer:
    case AttrType::Uint32:
    case AttrType::Byte:
    case AttrType::Short:
    case AttrType::Signed:
      return kIntegerValue;
    case AttrType::IPAddr:
    case AttrType::IPv4Addr:
      return kIPv4Value;
    case AttrType::IPv6Addr:
      return kIPv6Value;
    case AttrType::Date:
      return kDateValue;
    default:
      return kNoValue;
  }
}

std::optional<IPAddr> AVP::IPAddrVal() const {
  if (!HasTypedValue(kIPv4Value)) return std::nullopt;
  uint8_t b[4];
  // value_ holds the four octets in wire order, as SetIPv4 copied them, so copying bytes instead
  // of shifting keeps that order on any host.
  std::memcpy(b, &value_, 4);
  return IPAddr::V4(b);
}

std::optional<IPAddr> AVP::IPv6AddrVal() const {
  if (!HasTypedValue(kIPv6Value)) return std::nullopt;
  // For IPv6, value_ is not an address but an offset from this AVP to 16 octets inside the packet.
  return IPAddr::V6(At(value_));
}

Timestamp AVP::DateVal() const {
  if (!HasTypedValue(kDateValue)) return Timestamp();
  return Timestamp::FromUnixLocal(value_);
}

bool AVP::ShowsReadText() const {
  if (!FromText()) return false;
  switch (KindOf(DataType())) {
    case kIPv4Value:
    case kIPv6Value:
    case kDateValue:
      // Only a value that was never parsed into its type shows the text that was read.
      return (Bits() & kHasValue) == 0;
    case kIntegerValue:
      // integer and uint32 show their number; byte, short and signed show raw
      // octets, which a text record does not have.
      return !IsIntegerType(DataType()) && raw_len_ == 0;
    default:
      return !IsStringType(DataType()) && raw_len_ == 0;
  }
}

std::string_view AVP::ValueText(ValueTextBuffer& buf) const {
  if (ShowsReadText()) return StringVal();
  switch (DataType()) {
    case AttrType::String:
    case AttrType::Text:
      return StringVal();
    case AttrType::Integer:
    case AttrType::Uint32: {
      // A named value ("Start") is stored as text beside the number.
      if (str_len_ > 0) return StringVal();
      char* const begin = buf.chars_.data();
      char* const end = std::to_chars(begin, begin + buf.chars_.size(), IntegerVal()).ptr;
      return {begin, static_cast<size_t>(end - begin)};
    }
    case AttrType::IPAddr:
    case AttrType::IPv4Addr:
    case AttrType::IPv6Addr: {
      auto ip = IsIPv4Type(DataType()) ? IPAddrVal() : IPv6AddrVal();
      if (!ip) return "<nil>";
      return ip->Format(std::span(buf.chars_).first<IPAddr::kTextSize>());
    }
    case AttrType::Date:
      return DateVal().FormatRFC3339(std::span(buf.chars_).first<Timestamp::kRFC3339Size>(), false);
    default: {
      const auto raw = RawValue();
      // For example, 300 octets need 2 + 600 = 602 characters, which is more than the 508 inline,
      // so the text goes to spill_.
      if (2 + 2 * raw.size() > buf.chars_.size()) {
        buf.spill_.clear();
        util::AppendHex0x(buf.spill_, raw);
        return buf.spill_;
      }
      return util::FormatHex0x(raw, buf.chars_);
    }
  }
}

void AVP::AppendStringValue(std::string& out) const {
  ValueTextBuffer buf;
  out.append(ValueText(buf));
}

std::string AVP::StringValue() const {
  std::string out;
  AppendStringValue(out);
  return out;
}

const AVP* Packet::Get(std::string_view name) const {
  for (const AVP& a : Attributes()) {
    if (a.Name() == name) return &a;
  }
  return nullptr;
}

std::string Packet::GetString(std::string_view name) const {
  const AVP* a = Get(name);
  return a ? a->StringValue() : std::string();
}

void PacketRef::Free(const Packet* p) {
  p->~Packet();
  // Unsized: clang before 17 does not declare sized deallocation by default.
  ::operator delete(const_cast<Packet*>(p), std::align_val_t(alignof(Packet)));
}

}  // namespace vexlon::radius
