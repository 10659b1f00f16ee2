/*
 * Turns an attribute's value into the text that filters compare against. It formats into the
 * caller's fixed buffer where it can, so matching usually does not allocate. The returned view
 * points into buf, into the attribute, or into a per-thread spill string. So it holds only until
 * buf is reused or the same thread spills again.
 */
#include "filter/attr_text.hpp"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>
#include <string>

namespace vexlon::filter {
namespace {

using radius::AttrType;

std::string_view Decimal(uint32_t v, TextBuffer& buf) {
  auto [end, ec] = std::to_chars(buf.chars, buf.chars + sizeof buf.chars, v);
  return {buf.chars, static_cast<size_t>(end - buf.chars)};
}

std::string_view DottedQuad(uint32_t v, TextBuffer& buf) {
  char* p = buf.chars;
  // Prints the highest byte first, so 0x0A000005 gives 10.0.0.5.
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (shift != 24) *p++ = '.';
    p = std::to_chars(p, buf.chars + sizeof buf.chars, (v >> shift) & 0xff).ptr;
  }
  return {buf.chars, static_cast<size_t>(p - buf.chars)};
}

std::string_view AddressText(const util::IPAddr& ip, TextBuffer& buf) {
  // IPv4 addresses print as dotted quads and the rest go through inet_ntop, and a failed
  // conversion yields an empty view.
  if (auto v4 = ip.V4Value()) return DottedQuad(*v4, buf);
  if (inet_ntop(AF_INET6, ip.Bytes().data(), buf.chars, sizeof buf.chars) == nullptr) return {};
  return {buf.chars, std::strlen(buf.chars)};
}

// Everything not handled inline: StringValue() itself, into a buffer that each
// thread keeps, so it allocates only until it has grown to the longest text.
std::string_view Spilled(const radius::AVP& avp) {
  thread_local std::string spill;
  // Clearing keeps the capacity, which is why allocation stops once the longest text has been
  // seen.
  spill.clear();
  avp.AppendStringValue(spill);
  return spill;
}

}  // namespace

std::string_view DisplayText(const radius::AVP& avp, TextBuffer& buf) {
  // Attributes flagged to show their read text use the string form whatever their type.
  if (avp.ShowsReadText()) return avp.StringVal();
  switch (avp.DataType()) {
    case AttrType::String:
    case AttrType::Text:
      return avp.StringVal();
    case AttrType::Integer:
    case AttrType::Uint32:
      // A non-empty string form takes precedence over the number.
      if (!avp.StringVal().empty()) return avp.StringVal();
      return Decimal(avp.IntegerVal(), buf);
    case AttrType::IPAddr:
    case AttrType::IPv4Addr:
    case AttrType::IPv6Addr: {
      // IPv4 types are read with IPAddrVal and the others with IPv6AddrVal, and an absent address
      // reads "<nil>".
      auto ip = radius::IsIPv4Type(avp.DataType()) ? avp.IPAddrVal() : avp.IPv6AddrVal();
      if (ip) return AddressText(*ip, buf);
      return "<nil>";
    }
    case AttrType::Date:
      return Spilled(avp);
    default: {
      auto raw = avp.RawValue();
      // Hex needs 2 characters for "0x" plus 2 per byte, so 3 bytes need 8. Values too long for
      // buf are spilled instead.
      if (2 + 2 * raw.size() > sizeof buf.chars) return Spilled(avp);
      static constexpr char kHex[] = "0123456789abcdef";
      char* p = buf.chars;
      *p++ = '0';
      *p++ = 'x';
      // Writes the high nibble and then the low one, so byte 0xA5 becomes "a5".
      for (uint8_t b : raw) {
        *p++ = kHex[b >> 4];
        *p++ = kHex[b & 15];
      }
      return {buf.chars, static_cast<size_t>(p - buf.chars)};
    }
  }
}

}  // namespace vexlon::filter
