#pragma once
// Builds captured frames byte by byte (link layer, IP, UDP) and capture files
// holding them, so tests can feed the frame parser and the pcap sources with
// what real captures contain, and with what broken ones contain.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexlon::testing {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts);

Bytes UDPSegment(uint16_t src_port, uint16_t dst_port, const Bytes& payload);
// flags_offset is the raw 16-bit field (0x2000: more fragments; low 13 bits:
// offset in 8-octet units).
Bytes IPv4Packet(std::string_view src, std::string_view dst, uint8_t protocol, const Bytes& payload, uint16_t id = 0,
                 uint16_t flags_offset = 0);
Bytes IPv6Packet(std::string_view src, std::string_view dst, uint8_t next_header, const Bytes& payload);
// An IPv6 extension header in the common layout, padded to a multiple of 8 octets.
Bytes IPv6Extension(uint8_t next_header, size_t length = 8);
Bytes IPv6FragmentHeader(uint8_t next_header, uint32_t offset, bool more, uint32_t id);

// UDP over IPv4 and IPv6, the usual way up.
Bytes UDPv4(std::string_view src, uint16_t src_port, std::string_view dst, uint16_t dst_port, const Bytes& payload);
Bytes UDPv6(std::string_view src, uint16_t src_port, std::string_view dst, uint16_t dst_port, const Bytes& payload);

// Link layers. tags: the tag protocol identifiers of VLAN tags, outermost first.
Bytes Ethernet(uint16_t ether_type, const Bytes& payload, const std::vector<uint16_t>& tags = {});
Bytes CookedV1(uint16_t protocol, const Bytes& payload);
Bytes CookedV2(uint16_t protocol, const Bytes& payload);
Bytes Loopback(uint32_t family, const Bytes& payload, bool big_endian);

// The IPv4 fragments of a UDP datagram, each carrying at most chunk octets of
// the IP payload (a multiple of 8).
std::vector<Bytes> IPv4Fragments(std::string_view src, uint16_t src_port, std::string_view dst, uint16_t dst_port,
                                 const Bytes& payload, size_t chunk, uint16_t id);
std::vector<Bytes> IPv6Fragments(std::string_view src, uint16_t src_port, std::string_view dst, uint16_t dst_port,
                                 const Bytes& payload, size_t chunk, uint32_t id);

struct CapturedFrame {
  int64_t seconds = 0;
  uint32_t micros = 0;
  Bytes bytes;
  uint32_t wire_length = 0;  // 0: the frame's own size
};
// A classic pcap file (microsecond times, this host's byte order).
std::string PcapFile(uint32_t link_type, const std::vector<CapturedFrame>& frames);
// A pcapng file with one interface (microsecond times).
std::string PcapNgFile(uint16_t link_type, const std::vector<CapturedFrame>& frames);

}  // namespace vexlon::testing
