/*
 * Builds packets for the output tests and renders them. PacketFactory owns a small dictionary,
 * filled once in its constructor, and decodes WireBuilder datagrams through the real decoder, with
 * or without source and destination addresses. The free helpers make a fixed timestamp, hand-build
 * a minimal packet at it, and run a packet through a named formatter into a string. Each failure
 * from decoding, creating the formatter, writing or flushing is thrown as std::runtime_error with
 * the error's message, so a test stops at the first problem.
 */
#include "output/packets.hpp"

#include <stdexcept>

#include "output/formatter.hpp"
#include "radius/packet_builder.hpp"

namespace vexlon::output::testing {

using radius::AttrType;

PacketFactory::PacketFactory() : dict_(std::make_unique<radius::Dictionary>()) {
  struct Def {
    const char* name;
    uint8_t type;
    AttrType data_type;
    // Defaults to 0, so three-field entries are standard attributes. The two Mikrotik entries
    // reuse type numbers 8 and 6 and differ from Framed-IP-Address and Service-Type only by this
    // vendor ID.
    uint32_t vendor = 0;
  };
  const Def defs[] = {
      {"User-Name", 1, AttrType::String},
      {"User-Password", 2, AttrType::Octets},
      {"NAS-IP-Address", 4, AttrType::IPAddr},
      {"NAS-Port", 5, AttrType::Integer},
      {"Service-Type", 6, AttrType::Integer},
      {"Framed-IP-Address", 8, AttrType::IPAddr},
      {"Reply-Message", 18, AttrType::Text},
      {"Class", 25, AttrType::Octets},
      {"Session-Timeout", 27, AttrType::Integer},
      {"Called-Station-Id", 30, AttrType::String},
      {"Calling-Station-Id", 31, AttrType::String},
      {"Acct-Status-Type", 40, AttrType::Integer},
      {"Acct-Input-Octets", 42, AttrType::Uint32},
      {"Acct-Session-Id", 44, AttrType::String},
      {"Event-Timestamp", 55, AttrType::Date},
      {"NAS-Port-Type", 61, AttrType::Integer},
      {"Framed-Interface-Id", 96, AttrType::IfID},
      {"NAS-IPv6-Address", 95, AttrType::IPv6Addr},
      {"Framed-IPv6-Prefix", 97, AttrType::IPv6Prefix},
      {"Mikrotik-Rate-Limit", 8, AttrType::String, kMikrotik},
      {"Mikrotik-Wireless-Enc-Algo", 6, AttrType::Byte, kMikrotik},
  };
  for (const Def& d : defs) {
    radius::DictAttr a;
    a.Name = d.name;
    a.Type = d.type;
    a.DataType = d.data_type;
    a.VendorID = d.vendor;
    dict_->AddAttr(std::move(a));
  }
  // Each value names its attribute by string, and each of those names is registered in defs above.
  dict_->AddVendor({"Mikrotik", kMikrotik, {}});
  dict_->AddValue({"Acct-Status-Type", "Start", 1});
  dict_->AddValue({"Acct-Status-Type", "Stop", 2});
  dict_->AddValue({"Acct-Status-Type", "Interim-Update", 3});
  dict_->AddValue({"Service-Type", "Framed-User", 2});
  dict_->AddValue({"NAS-Port-Type", "Ethernet", 15});
  dict_->AddValue({"Mikrotik-Wireless-Enc-Algo", "AES-CCM", 3});
}

radius::PacketRef PacketFactory::Decode(const WireBuilder& wire) const {
  auto bytes = wire.Bytes();
  // A decoder is built over the shared dictionary on each call. A failed result is turned into an
  // exception, and a good one yields the packet reference.
  auto p = radius::Decoder(*dict_).Decode(bytes);
  if (!p) throw std::runtime_error(p.error().Message());
  return *p;
}

radius::PacketRef PacketFactory::Decode(const WireBuilder& wire, std::string_view src_ip, uint16_t src_port,
                                        std::string_view dst_ip, uint16_t dst_port) const {
  auto bytes = wire.Bytes();
  // The address texts are parsed here, and the decoder records them with their ports on the packet
  // for the text format's address part.
  auto p = radius::Decoder(*dict_).DecodeWithAddr(bytes, util::IPAddr::Parse(src_ip), src_port,
                                                  util::IPAddr::Parse(dst_ip), dst_port);
  if (!p) throw std::runtime_error(p.error().Message());
  return *p;
}

util::Timestamp MarchFifth(int64_t nanos, int32_t utc_offset, std::string_view zone) {
  constexpr int64_t kSeconds = 1709647389;  // 2024-03-05T14:03:09Z, a Tuesday
  // Nanos are added after scaling seconds to nanoseconds, so values past a second move the clock
  // forward; ten hours of nanos lands on the next day's 00:03:09.
  return util::Timestamp::InZone(kSeconds * 1000000000 + nanos, utc_offset, zone);
}

radius::PacketRef PacketAt(const util::Timestamp& t, radius::PacketCode code, std::string_view user) {
  radius::PacketBuilder b;
  b.SetCode(code);
  // The identifier is fixed, so packets built here differ only in time, code and user.
  b.SetIdentifier(7);
  b.SetTimestamp(t);
  if (!user.empty()) {
    b.BeginAttr(1, 0, 0);
    b.SetNameCopy("User-Name");
    b.SetDataType(AttrType::String);
    // Both the raw bytes and the string form are set, so formats reading either see the same user.
    b.SetRawValue({reinterpret_cast<const uint8_t*>(user.data()), user.size()});
    b.SetString(user);
  }
  return b.Build();
}

std::string Render(std::string_view format, const radius::Packet& p) {
  StringWriter w;
  auto f = NewFormatter(format, w);
  if (!f) throw std::runtime_error(f.error().Message());
  // Flush is required because formatters may hold output until then; without it the string could
  // be empty.
  if (auto st = (*f)->WritePacket(p); !st) throw std::runtime_error(st.error().Message());
  if (auto st = (*f)->Flush(); !st) throw std::runtime_error(st.error().Message());
  return w.Str();
}

}  // namespace vexlon::output::testing
