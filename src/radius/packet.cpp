#include "radius/packet.hpp"

#include <cstring>
#include <new>

#include "util/text.hpp"

namespace vexlon::radius {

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
  std::memcpy(b, &value_, 4);
  return IPAddr::V4(b);
}

std::optional<IPAddr> AVP::IPv6AddrVal() const {
  if (!HasTypedValue(kIPv6Value)) return std::nullopt;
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
      return (bits_ & kHasValue) == 0;
    case kIntegerValue:
      // integer and uint32 show their number; byte, short and signed show raw
      // octets, which a text record does not have.
      return !IsIntegerType(DataType()) && raw_len_ == 0;
    default:
      return !IsStringType(DataType()) && raw_len_ == 0;
  }
}

void AVP::AppendStringValue(std::string& out) const {
  AttrType t = DataType();
  if (ShowsReadText()) {
    out.append(StringVal());
    return;
  }
  switch (t) {
    case AttrType::String:
    case AttrType::Text:
      out.append(StringVal());
      return;
    case AttrType::Integer:
    case AttrType::Uint32:
      if (str_len_ > 0) {
        out.append(StringVal());
      } else {
        out += std::to_string(IntegerVal());
      }
      return;
    case AttrType::IPAddr:
    case AttrType::IPv4Addr: {
      auto ip = IPAddrVal();
      if (ip) {
        ip->AppendTo(out);
      } else {
        out += "<nil>";
      }
      return;
    }
    case AttrType::IPv6Addr: {
      auto ip = IPv6AddrVal();
      if (ip) {
        ip->AppendTo(out);
      } else {
        out += "<nil>";
      }
      return;
    }
    case AttrType::Date:
      DateVal().AppendRFC3339(out, false);
      return;
    default:
      util::AppendHex0x(out, RawValue());
      return;
  }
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

void PacketRef::Release() {
  if (p_ && p_->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    p_->~Packet();
    // Unsized: clang before 17 does not declare sized deallocation by default.
    ::operator delete(const_cast<Packet*>(p_), std::align_val_t(alignof(Packet)));
  }
  p_ = nullptr;
}

}  // namespace vexlon::radius
