// Compiles arbitrary text as a filter expression and matches the result against
// a fixed packet: any text must compile or fail with a positioned error, and no
// filter may crash, hang or read out of bounds when it runs.
// Links: vexlon_filter
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "filter/filter.hpp"
#include "radius/decoder.hpp"
#include "radius/dictionary.hpp"

namespace {

using namespace vexlon;

struct Fixture {
  radius::Dictionary dict;
  std::vector<radius::PacketRef> packets;

  Fixture() {
    auto attr = [&](const char* name, uint8_t type, radius::AttrType data, uint32_t vendor = 0) {
      radius::DictAttr a;
      a.Name = name;
      a.Type = type;
      a.DataType = data;
      a.VendorID = vendor;
      dict.AddAttr(std::move(a));
    };
    attr("User-Name", 1, radius::AttrType::String);
    attr("NAS-IP-Address", 4, radius::AttrType::IPAddr);
    attr("NAS-Port", 5, radius::AttrType::Integer);
    attr("Acct-Status-Type", 40, radius::AttrType::Integer);
    attr("Event-Timestamp", 55, radius::AttrType::Date);
    attr("Framed-IPv6-Address", 168, radius::AttrType::IPv6Addr);
    dict.AddVendor({"Mikrotik", 14988, {}});
    attr("Mikrotik-Rate-Limit", 8, radius::AttrType::String, 14988);
    dict.AddValue({"Acct-Status-Type", "Start", 1});

    // Accounting-Request: User-Name "gu\xc3\xa9st-7", NAS-IP-Address 10.0.0.1,
    // NAS-Port 5, Acct-Status-Type Start, Event-Timestamp 0, Framed-IPv6-Address
    // 2001::1, a Mikrotik-Rate-Limit, and an unknown attribute 250.
    const std::vector<uint8_t> wire = {
        4,   1,  0,    0,    0,    1,    2,   3,   4,   5,   6,   7,   8,   9,   10,  11, 12, 13, 14, 15,  // header
        1,   10, 'g',  'u',  0xc3, 0xa9, 's', 't', '-', '7',                                               // User-Name
        4,   6,  10,   0,    0,    1,                                                             // NAS-IP-Address
        5,   6,  0,    0,    0,    5,                                                             // NAS-Port
        40,  6,  0,    0,    0,    1,                                                             // Acct-Status-Type
        55,  6,  0,    0,    0,    0,                                                             // Event-Timestamp
        168, 18, 0x20, 1,    0,    0,    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,  1,  // Framed-IPv6-Address
        26,  15, 0,    0,    0x3a, 0x8c, 8,   9,   '1', '0', 'M', '/', '1', '0', 'M',             // Mikrotik-Rate-Limit
        250, 4,  0xff, 0x00,                                                                      // Attr-250
    };
    std::vector<uint8_t> datagram = wire;
    datagram[2] = static_cast<uint8_t>(datagram.size() >> 8);
    datagram[3] = static_cast<uint8_t>(datagram.size());
    auto p = radius::Decoder(dict).Decode(datagram);
    if (!p) std::abort();
    packets.push_back(*p);
    // The same packet decoded without a dictionary: fallback names, raw octets.
    radius::Dictionary empty;
    auto bare = radius::Decoder(empty).Decode(datagram);
    if (!bare) std::abort();
    packets.push_back(*bare);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Fixture fixture;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const radius::Dictionary* dict : {&fixture.dict, static_cast<const radius::Dictionary*>(nullptr)}) {
    auto f = filter::Compile(text, dict);
    if (!f) {
      const util::Error& e = f.error();
      // Every failure names where it happened, inside the text.
      const util::ParsePosition* at = e.Position();
      if (e.Kind() != util::ErrorKind::Parse || at == nullptr || at->pos < 0 || static_cast<size_t>(at->pos) > size ||
          at->line < 1 || at->col < 1) {
        std::abort();
      }
      continue;
    }
    if (*f == nullptr) continue;
    std::string tree = (*f)->Root().String();
    (void)tree;
    for (const auto& p : fixture.packets) {
      bool first = (*f)->Match(*p);
      if ((*f)->Match(*p) != first) std::abort();
    }
  }
  return 0;
}
