/*
 * Builds one shared set of decoded RADIUS packets for the filter tests. A dictionary filled by
 * hand gives the standard attributes, one vendor attribute and a few named integer values. Four
 * packets are encoded with WireBuilder and decoded against that dictionary, and a fifth is
 * assembled directly with PacketBuilder. Decode throws on any decoding error, so a broken sample
 * stops the test instead of yielding a missing packet. Samples() builds the set on first call and
 * every later caller shares it, with the dictionary kept in the same object as the packets.
 */
#include "filter/sample_packets.hpp"

#include <stdexcept>

#include "radius/decoder.hpp"
#include "radius/packet_builder.hpp"
#include "support/wire.hpp"

namespace vexlon::filter::testing {
namespace {

using radius::AttrType;
using vexlon::testing::Be32;
using vexlon::testing::WireBuilder;

// The lambda captures dict by reference and adds one attribute per call; a vendor of 0 marks a
// standard attribute.
std::unique_ptr<radius::Dictionary> MakeDictionary() {
  auto dict = std::make_unique<radius::Dictionary>();
  auto attr = [&](std::string name, uint8_t type, AttrType data, uint32_t vendor = 0) {
    radius::DictAttr a;
    a.Name = std::move(name);
    a.Type = type;
    a.DataType = data;
    a.VendorID = vendor;
    dict->AddAttr(std::move(a));
  };
  attr("User-Name", 1, AttrType::String);
  attr("NAS-IP-Address", 4, AttrType::IPAddr);
  attr("NAS-Port", 5, AttrType::Integer);
  attr("Service-Type", 6, AttrType::Integer);
  attr("Framed-IP-Address", 8, AttrType::IPAddr);
  attr("Reply-Message", 18, AttrType::String);
  attr("Class", 25, AttrType::String);
  attr("Acct-Status-Type", 40, AttrType::Integer);
  attr("Acct-Input-Octets", 42, AttrType::Integer);
  attr("Acct-Session-Time", 46, AttrType::Integer);
  attr("Event-Timestamp", 55, AttrType::Date);
  attr("Framed-IPv6-Address", 168, AttrType::IPv6Addr);
  // Type 8 below is the vendor's own sub-type; its VendorID keeps it apart from standard type 8,
  // Framed-IP-Address.
  dict->AddVendor({"Mikrotik", 14988, {}});
  attr("Mikrotik-Rate-Limit", 8, AttrType::String, 14988);
  // Named values: packet A's Service-Type 2 reads as Framed-User, and packet B's Acct-Status-Type
  // 1 reads as Start.
  dict->AddValue({"Service-Type", "Framed-User", 2});
  dict->AddValue({"Acct-Status-Type", "Start", 1});
  dict->AddValue({"Acct-Status-Type", "Stop", 2});
  return dict;
}

// Turns a decoding error into an exception carrying its message, so construction cannot finish
// with a half-filled map.
radius::PacketRef Decode(const radius::Dictionary& dict, const std::vector<uint8_t>& bytes) {
  auto p = radius::Decoder(dict).Decode(bytes);
  if (!p) throw std::runtime_error(p.error().Message());
  return *p;
}

}  // namespace

SamplePackets::SamplePackets() : dict(MakeDictionary()) {
  // Sixteen bytes forming 2001::1, sent raw under the dictionary's IPv6 attribute.
  std::vector<uint8_t> v6(16, 0);
  v6[0] = 0x20, v6[1] = 0x01, v6[15] = 1;
  // Code 1, with Class repeated, a vendor attribute, and type 250, which the dictionary lacks, so
  // it stays unknown octets.
  packets['A'] = Decode(*dict, WireBuilder(1)
                                   .String(1, "guest-7")
                                   .IPv4(4, "10.0.0.1")
                                   .U32(5, 5)
                                   .U32(6, 2)
                                   .String(25, "a")
                                   .String(25, "b")
                                   .Raw(168, v6)
                                   .VendorString(14988, 8, "10M/10M")
                                   .Raw(250, {1, 2})
                                   .Bytes());
  // Code 4, with attributes out of type order, Acct-Input-Octets at 4294967295 (the largest 32-bit
  // value) and an Event-Timestamp of 0.
  packets['B'] = Decode(*dict, WireBuilder(4)
                                   .String(1, "bob")
                                   .U32(40, 1)
                                   .U32(46, 7200)
                                   .U32(42, 4294967295u)
                                   .U32(5, 10)
                                   .IPv4(4, "192.168.1.1")
                                   .IPv4(8, "10.0.0.255")
                                   .Raw(55, Be32(0))
                                   .Bytes());
  // Code 3, whose Reply-Message holds letters beyond ASCII for the case-folding tests.
  packets['C'] = Decode(*dict, WireBuilder(3)
                                   .String(1, "GUEST-8")
                                   .String(18,
                                           "\xc3\x84RGER \xe2\x84\xaa"
                                           "elvin")  // ÄRGER, then KELVIN SIGN
                                   .Bytes());
  // Code 99 is not mapped to a name here, and the packet has no attributes at all.
  packets['D'] = Decode(*dict, WireBuilder(99).Bytes());

  // Built without a decoder: each name is copied into the packet and marked as read from text. The
  // third attribute has type 0 and a lower-case name that differs from User-Name only in case.
  radius::PacketBuilder b;
  b.SetCode(2);
  b.BeginAttr(1, 0, 0);
  b.SetNameCopy("User-Name");
  b.SetFromText();
  b.SetDataType(AttrType::String);
  b.SetString("guest-9");
  b.BeginAttr(4, 0, 0);
  b.SetNameCopy("NAS-IP-Address");
  b.SetFromText();
  b.SetDataType(AttrType::IPAddr);
  const uint8_t ip[4] = {10, 1, 2, 3};
  b.SetIPv4(ip);
  b.BeginAttr(0, 0, 0);
  b.SetNameCopy("user-name");
  b.SetFromText();
  b.SetDataType(AttrType::String);
  b.SetString("lower");
  packets['E'] = b.Build();
}

// A function-local static is initialised once and shared. If the constructor throws, the exception
// reaches the first caller, and the next call tries again.
const SamplePackets& Samples() {
  static const SamplePackets kSamples;
  return kSamples;
}

}  // namespace vexlon::filter::testing
