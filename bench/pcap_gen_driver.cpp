// Writes the capture file of the pcap read benchmark: a classic pcap of
// Ethernet frames holding a RADIUS mix as NASes and servers exchange it —
// authentication (requests, accepts, rejects, challenges), accounting (start,
// interim, stop, responses), CoA and Disconnect with their answers — with
// vendor attributes of eight vendors, 20 microseconds apart.
//
//   pcap_gen_driver <file> <packets>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/frames.hpp"
#include "support/wire.hpp"

namespace {

using vexlon::testing::Bytes;
using vexlon::testing::WireBuilder;

// Vendor id and a string sub-attribute of each: 3GPP, Cambium, Cisco, Huawei,
// Juniper, Microsoft, Mikrotik, Nokia SR.
struct VendorAttr {
  uint32_t vendor;
  uint8_t type;
  const char* value;
};
constexpr VendorAttr kVendors[] = {
    {10415, 1, "001010123456789"}, {17713, 30, "ap-profile-7"}, {9, 1, "shell:priv-lvl=15"},
    {2011, 26, "gold-service"},    {2636, 1, "super-user"},     {311, 9, "MSCHAP-Error"},
    {14988, 8, "10M/10M"},         {6527, 12, "sub-profile-3"},
};

std::vector<Bytes> Exchange(int n) {
  const std::string user = (n % 7 == 0 ? "guest" : "user") + std::to_string(n % 5000) + "@example.net";
  const std::string nas = "10.0." + std::to_string(n % 16) + ".1";
  const auto id = static_cast<uint8_t>(n);
  const VendorAttr& v = kVendors[n % 8];
  const VendorAttr& w = kVendors[(n + 3) % 8];
  std::vector<Bytes> out;
  switch (n % 4) {
    case 0:  // authentication
      out.push_back(WireBuilder(1, id)
                        .String(1, user)
                        .Raw(2, Bytes(16, 0x5a))
                        .IPv4(4, nas)
                        .U32(5, static_cast<uint32_t>(n % 48))
                        .U32(6, 2)
                        .String(30, "00-11-22-33-44-55:corp")
                        .String(31, "aa-bb-cc-dd-ee-" + std::to_string(10 + n % 90))
                        .VendorString(v.vendor, v.type, v.value)
                        .VendorString(w.vendor, w.type, w.value)
                        .Bytes());
      out.push_back(WireBuilder(n % 10 == 0 ? 3 : (n % 10 == 4 ? 11 : 2), id)
                        .String(18, n % 10 == 0 ? "Authentication failed" : "Welcome")
                        .U32(27, 3600)
                        .VendorString(v.vendor, v.type, v.value)
                        .Bytes());
      break;
    case 1:
    case 2:  // accounting
      out.push_back(WireBuilder(4, id)
                        .String(1, user)
                        .IPv4(4, nas)
                        .U32(5, static_cast<uint32_t>(n % 48))
                        .IPv4(8, "100.64." + std::to_string(n % 200) + "." + std::to_string(1 + n % 250))
                        .U32(40, 1 + static_cast<uint32_t>(n % 3))
                        .U32(42, 123456789)
                        .U32(43, 987654321)
                        .String(44, "sess-" + std::to_string(n))
                        .U32(46, 3600)
                        .VendorString(v.vendor, v.type, v.value)
                        .Bytes());
      out.push_back(WireBuilder(5, id).Bytes());
      break;
    default:  // change of authorization and disconnect
      out.push_back(WireBuilder(n % 8 == 3 ? 43 : 40, id)
                        .String(1, user)
                        .String(44, "sess-" + std::to_string(n - 2))
                        .VendorString(v.vendor, v.type, v.value)
                        .Bytes());
      out.push_back(WireBuilder(n % 8 == 3 ? (n % 16 == 3 ? 44 : 45) : 41, id).U32(101, 0).Bytes());
      break;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <file> <packets>\n", argv[0]);
    return 2;
  }
  const long packets = std::strtol(argv[2], nullptr, 10);
  std::vector<vexlon::testing::CapturedFrame> frames;
  frames.reserve(static_cast<size_t>(packets));
  int64_t micros = 1700000000LL * 1000000;
  for (int n = 0; static_cast<long>(frames.size()) < packets; ++n) {
    const std::string nas = "10.0." + std::to_string(n % 16) + ".1";
    const uint16_t port = n % 4 == 0 ? 1812 : (n % 4 == 3 ? 3799 : 1813);
    const auto nas_port = static_cast<uint16_t>(30000 + n % 20000);
    const auto pair = Exchange(n);
    for (size_t i = 0; i < pair.size() && static_cast<long>(frames.size()) < packets; ++i) {
      // Requests go to the RADIUS port, answers come back from it; the server
      // sends CoA and Disconnect requests to the NAS.
      const std::string client = port == 3799 ? "10.255.0.10" : nas;
      const std::string server = port == 3799 ? nas : "10.255.0.10";
      const Bytes ip = i == 0 ? vexlon::testing::UDPv4(client, nas_port, server, port, pair[i])
                              : vexlon::testing::UDPv4(server, port, client, nas_port, pair[i]);
      micros += 20;
      frames.push_back(
          {micros / 1000000, static_cast<uint32_t>(micros % 1000000), vexlon::testing::Ethernet(0x0800, ip)});
    }
  }
  std::ofstream(argv[1], std::ios::binary) << vexlon::testing::PcapFile(1, frames);
  std::printf("wrote %zu packets to %s\n", frames.size(), argv[1]);
  return 0;
}
