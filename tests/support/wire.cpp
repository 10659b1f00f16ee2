/*
 * Builds test packets: a 20-byte header made of a code, an identifier, a two-byte big-endian
 * length and a 16-byte authenticator, followed by type-length-value attributes. The builder
 * methods return *this, so calls chain. Bytes writes the length last.
 */
#include "support/wire.hpp"

#include <arpa/inet.h>

#include <stdexcept>
#include <string>

namespace vexlon::testing {

std::vector<uint8_t> Be32(uint32_t v) {
  // Most significant byte first: 0x01020304 gives {1, 2, 3, 4}.
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

std::vector<uint8_t> BytesOf(std::string_view s) { return {s.begin(), s.end()}; }

WireBuilder::WireBuilder(uint8_t code, uint8_t identifier) : bytes_(20, 0) {
  bytes_[0] = code;
  bytes_[1] = identifier;
  // The default authenticator is 0xa0 + index, so byte 4 is 0xa4 and byte 19 is 0xb3.
  for (int i = 4; i < 20; ++i) bytes_[static_cast<size_t>(i)] = static_cast<uint8_t>(0xa0 + i);
}

WireBuilder& WireBuilder::Authenticator(uint8_t fill) {
  for (size_t i = 4; i < 20; ++i) bytes_[i] = fill;
  return *this;
}

WireBuilder& WireBuilder::Raw(uint8_t type, const std::vector<uint8_t>& value) {
  // The length byte counts the type and length bytes too, so 253 + 2 = 255 is the most it can
  // hold.
  if (value.size() > 253) throw std::invalid_argument("attribute value too long");
  bytes_.push_back(type);
  bytes_.push_back(static_cast<uint8_t>(value.size() + 2));
  bytes_.insert(bytes_.end(), value.begin(), value.end());
  return *this;
}

WireBuilder& WireBuilder::String(uint8_t type, std::string_view text) { return Raw(type, BytesOf(text)); }

WireBuilder& WireBuilder::U32(uint8_t type, uint32_t value) { return Raw(type, Be32(value)); }

WireBuilder& WireBuilder::IPv4(uint8_t type, std::string_view dotted) {
  std::vector<uint8_t> b(4);
  if (inet_pton(AF_INET, std::string(dotted).c_str(), b.data()) != 1) throw std::invalid_argument("bad IPv4");
  return Raw(type, b);
}

WireBuilder& WireBuilder::Vendor(uint32_t vendor_id, uint8_t sub_type, const std::vector<uint8_t>& value) {
  std::vector<uint8_t> v = Be32(vendor_id);
  v.push_back(sub_type);
  v.push_back(static_cast<uint8_t>(value.size() + 2));
  v.insert(v.end(), value.begin(), value.end());
  // Type 26 wraps a four-byte vendor id, a sub-type and a sub-length. Raw rejects the whole
  // wrapper above 253 bytes, so value can be at most 247.
  return Raw(26, v);
}

WireBuilder& WireBuilder::VendorString(uint32_t vendor_id, uint8_t sub_type, std::string_view text) {
  return Vendor(vendor_id, sub_type, BytesOf(text));
}

std::vector<uint8_t> WireBuilder::Bytes() const {
  std::vector<uint8_t> out = bytes_;
  // The length is set on a copy, so attributes can still be added afterwards. A header with one
  // 2-byte string is 24 long, giving bytes 0 and 24.
  out[2] = static_cast<uint8_t>(out.size() >> 8);
  out[3] = static_cast<uint8_t>(out.size());
  return out;
}

}  // namespace vexlon::testing
