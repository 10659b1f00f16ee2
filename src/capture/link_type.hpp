#pragma once
// The link layers a capture can carry RADIUS over, numbered as libpcap numbers
// them (its DLT_ values, which pcap_datalink returns for live captures and for
// files alike).
#include <cstdint>

namespace vexlon::capture {

enum class LinkType : int32_t {
  kNull = 0,         // BSD loopback: a 4-byte address family in the capturing host's byte order
  kEthernet = 1,     // Ethernet II, with any number of 802.1Q / 802.1ad tags
  kRaw = 12,         // bare IPv4 or IPv6, told apart by the version nibble
  kRawOpenBSD = 14,  // the same, as OpenBSD numbers it
  kRawFile = 101,    // the same, as pcap files number it
  kLoop = 108,       // OpenBSD loopback: the address family in network byte order
  kLinuxSll = 113,   // Linux cooked capture v1 (what "-i any" gave before libpcap 1.10)
  kIPv4 = 228,
  kIPv6 = 229,
  kLinuxSll2 = 276,  // Linux cooked capture v2
};

}  // namespace vexlon::capture
