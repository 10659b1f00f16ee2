#pragma once
// Builds RADIUS datagrams byte by byte, so tests can feed the real decoder (or a
// real socket) with packets that look like what a NAS sends.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vexlon::testing {

class WireBuilder {
 public:
  explicit WireBuilder(uint8_t code, uint8_t identifier = 1);

  // The Authenticator field, each of its 16 octets set to fill (a fixed pattern
  // unless set).
  WireBuilder& Authenticator(uint8_t fill);
  WireBuilder& Raw(uint8_t type, const std::vector<uint8_t>& value);
  WireBuilder& String(uint8_t type, std::string_view text);
  WireBuilder& U32(uint8_t type, uint32_t value);
  WireBuilder& IPv4(uint8_t type, std::string_view dotted);
  // One Vendor-Specific attribute holding one sub-attribute (1-octet type and length).
  WireBuilder& Vendor(uint32_t vendor_id, uint8_t sub_type, const std::vector<uint8_t>& value);
  WireBuilder& VendorString(uint32_t vendor_id, uint8_t sub_type, std::string_view text);

  // The datagram, with the length field filled in.
  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> Be32(uint32_t v);
std::vector<uint8_t> BytesOf(std::string_view s);

}  // namespace vexlon::testing
