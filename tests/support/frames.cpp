/*
 * Builds test traffic byte by byte: a payload gets a UDP header, then an IPv4 or IPv6 header
 * (whole or cut into fragments), then a link-layer header (Ethernet with optional VLAN tags, Linux
 * cooked capture v1 or v2, or loopback), and is finally written with its timestamp into a pcap or
 * pcapng file image. Protocol header fields are written big-endian through Put16 and Push16, while
 * file headers are written in host byte order through Host. Checksum fields are left zero.
 */
#include "support/frames.hpp"

#include <arpa/inet.h>

#include <cstring>
#include <stdexcept>

namespace vexlon::testing {
namespace {

// Writes the low 16 bits of v big-endian at positions at and at + 1, which must already exist:
// 0x12345 writes 0x23 0x45.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

void Push16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

// Appends v's bytes in the machine's own order; pcap and pcapng readers learn that order from the
// magic number written first.
template <class T>
void Host(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Any family but AF_INET gets 16 bytes; text that inet_pton cannot parse throws
// std::invalid_argument.
Bytes Address(int family, std::string_view text) {
  Bytes b(family == AF_INET ? 4 : 16);
  if (inet_pton(family, std::string(text).c_str(), b.data()) != 1) throw std::invalid_argument("bad address");
  return b;
}

}  // namespace

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes UDPSegment(uint16_t src_port, uint16_t dst_port, const Bytes& payload) {
  Bytes b(8);
  Put16(b, 0, src_port);
  Put16(b, 2, dst_port);
  // The UDP length includes the 8-byte header, so a 20-byte payload gives 28; the checksum bytes 6
  // and 7 stay zero.
  Put16(b, 4, static_cast<uint32_t>(8 + payload.size()));
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes IPv4Packet(std::string_view src, std::string_view dst, uint8_t protocol, const Bytes& payload, uint16_t id,
                 uint16_t flags_offset) {
  Bytes b(20);
  // 0x45 is version 4 with a 20-byte header, which the total length includes; the header checksum
  // at bytes 10 and 11 stays zero.
  b[0] = 0x45;
  Put16(b, 2, static_cast<uint32_t>(20 + payload.size()));
  Put16(b, 4, id);
  Put16(b, 6, flags_offset);
  b[8] = 64;
  b[9] = protocol;
  Bytes s = Address(AF_INET, src), d = Address(AF_INET, dst);
  std::memcpy(&b[12], s.data(), 4);
  std::memcpy(&b[16], d.data(), 4);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes IPv6Packet(std::string_view src, std::string_view dst, uint8_t next_header, const Bytes& payload) {
  Bytes b(40);
  b[0] = 0x60;
  // Unlike IPv4, this length leaves out the 40-byte fixed header.
  Put16(b, 4, static_cast<uint32_t>(payload.size()));
  b[6] = next_header;
  b[7] = 64;
  Bytes s = Address(AF_INET6, src), d = Address(AF_INET6, dst);
  std::memcpy(&b[8], s.data(), 16);
  std::memcpy(&b[24], d.data(), 16);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes IPv6Extension(uint8_t next_header, size_t length) {
  Bytes b(length, 0);
  b[0] = next_header;
  // length must be a multiple of 8 and at least 8; byte 1 counts the 8-byte units after the first,
  // so 16 gives 1.
  b[1] = static_cast<uint8_t>(length / 8 - 1);
  return b;
}

Bytes IPv6FragmentHeader(uint8_t next_header, uint32_t offset, bool more, uint32_t id) {
  Bytes b(8, 0);
  b[0] = next_header;
  // offset is in bytes and must be a multiple of 8; the field keeps it in 8-byte units above three
  // low bits, so the masked byte offset is already in place, with the more-fragments flag in bit
  // 0: offset 16 with more gives 0x0011.
  Put16(b, 2, (offset & 0xfff8u) | (more ? 1u : 0u));
  b[4] = static_cast<uint8_t>(id >> 24);
  b[5] = static_cast<uint8_t>(id >> 16);
  b[6] = static_cast<uint8_t>(id >> 8);
  b[7] = static_cast<uint8_t>(id);
  return b;
}

Bytes UDPv4(std::string_view src, uint16_t src_port, std::string_view dst, uint16_t dst_port, const Bytes& payload) {
  return IPv4Packet(src, dst, 17, UDPSegment(src_port, dst_port, payload));
}

Bytes UDPv6(std::string_view src, uint16_t src_port, std::string_view dst, uint16_t dst_port, const Bytes& payload) {
  return IPv6Packet(src, dst, 17, UDPSegment(src_port, dst_port, payload));
}

Bytes Ethernet(uint16_t ether_type, const Bytes& payload, const std::vector<uint16_t>& tags) {
  // Fixed MAC addresses. Each tag adds its TPID and a control word equal to a VLAN ID counting up
  // from 100: two tags carry 100 and 101.
  Bytes b = {0x02, 0, 0, 0, 0, 0x02, 0x02, 0, 0, 0, 0, 0x01};
  uint16_t vid = 100;
  for (uint16_t tpid : tags) {
    Push16(b, tpid);
    Push16(b, vid++);
  }
  Push16(b, ether_type);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes CookedV1(uint16_t protocol, const Bytes& payload) {
  Bytes b(16, 0);
  Put16(b, 0, 0);  // packet type: to us
  Put16(b, 2, 1);  // ARPHRD_ETHER
  Put16(b, 4, 6);  // address length
  b[6] = 0x02;
  Put16(b, 14, protocol);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes CookedV2(uint16_t protocol, const Bytes& payload) {
  Bytes b(20, 0);
  Put16(b, 0, protocol);
  b[7] = 2;        // interface index
  Put16(b, 8, 1);  // ARPHRD_ETHER
  b[10] = 4;       // outgoing
  b[11] = 6;
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes Loopback(uint32_t family, const Bytes& payload, bool big_endian) {
  Bytes b(4);
  for (int i = 0; i < 4; ++i) {
    // Family 2 gives 00 00 00 02 when big_endian, and 02 00 00 00 otherwise.
    const int shift = big_endian ? 24 - 8 * i : 8 * i;
    b[static_cast<size_t>(i)] = static_cast<uint8_t>(family >> shift);
  }
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

namespace {

// A UDP segment cut into pieces of chunk bytes, each made a packet by
// wrap(offset, more_follow, piece).
template <class Wrap>
std::vector<Bytes> Fragments(const Bytes& whole, size_t chunk, Wrap wrap) {
  std::vector<Bytes> out;
  // chunk must be above zero for the loop to advance. 100 bytes in chunks of 48 give pieces of 48,
  // 48 and 4 at offsets 0, 48 and 96, with more set to true, true and false.
  for (size_t off = 0; off < whole.size(); off += chunk) {
    const size_t n = std::min(chunk, whole.size() - off);
    Bytes part(whole.begin() + static_cast<long>(off), whole.begin() + static_cast<long>(off + n));
    out.push_back(wrap(off, off + n < whole.size(), part));
  }
  return out;
}

}  // namespace

std::vector<Bytes> IPv4Fragments(std::string_view src, uint16_t src_port, std::string_view dst, uint16_t dst_port,
                                 const Bytes& payload, size_t chunk, uint16_t id) {
  return Fragments(UDPSegment(src_port, dst_port, payload), chunk, [&](size_t off, bool more, const Bytes& part) {
    // 0x2000 is the more-fragments flag and the offset counts 8-byte units; every piece shares id,
    // and only the first carries the UDP header.
    return IPv4Packet(src, dst, 17, part, id, static_cast<uint16_t>((more ? 0x2000 : 0) | (off / 8)));
  });
}

std::vector<Bytes> IPv6Fragments(std::string_view src, uint16_t src_port, std::string_view dst, uint16_t dst_port,
                                 const Bytes& payload, size_t chunk, uint32_t id) {
  return Fragments(UDPSegment(src_port, dst_port, payload), chunk, [&](size_t off, bool more, const Bytes& part) {
    // Next header 44 is the fragment header, whose own next header, 17, is UDP.
    return IPv6Packet(src, dst, 44, Concat({IPv6FragmentHeader(17, static_cast<uint32_t>(off), more, id), part}));
  });
}

std::string PcapFile(uint32_t link_type, const std::vector<CapturedFrame>& frames) {
  std::string out;
  // Global header: magic, version 2.4, zone 0, accuracy 0, snapshot length 65535 and link type;
  // each record then gives seconds, microseconds, captured length and original length.
  Host<uint32_t>(out, 0xa1b2c3d4);
  Host<uint16_t>(out, 2);
  Host<uint16_t>(out, 4);
  Host<int32_t>(out, 0);
  Host<uint32_t>(out, 0);
  Host<uint32_t>(out, 65535);
  Host<uint32_t>(out, link_type);
  for (const auto& f : frames) {
    Host<uint32_t>(out, static_cast<uint32_t>(f.seconds));
    Host<uint32_t>(out, f.micros);
    Host<uint32_t>(out, static_cast<uint32_t>(f.bytes.size()));
    Host<uint32_t>(out, f.wire_length != 0 ? f.wire_length : static_cast<uint32_t>(f.bytes.size()));
    out.append(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size());
  }
  return out;
}

std::string PcapNgFile(uint16_t link_type, const std::vector<CapturedFrame>& frames) {
  std::string out;
  // Section header block.
  Host<uint32_t>(out, 0x0a0d0d0a);
  Host<uint32_t>(out, 28);
  Host<uint32_t>(out, 0x1a2b3c4d);
  Host<uint16_t>(out, 1);
  Host<uint16_t>(out, 0);
  Host<int64_t>(out, -1);
  Host<uint32_t>(out, 28);
  // Interface description block (default resolution: microseconds).
  Host<uint32_t>(out, 1);
  Host<uint32_t>(out, 20);
  Host<uint16_t>(out, link_type);
  Host<uint16_t>(out, 0);
  Host<uint32_t>(out, 65535);
  Host<uint32_t>(out, 20);
  for (const auto& f : frames) {
    // Data is padded to four bytes, and the block adds 28 bytes before it and 4 after: 61 bytes
    // pad to 64, for a total of 96.
    const size_t padded = (f.bytes.size() + 3) & ~size_t{3};
    const auto total = static_cast<uint32_t>(32 + padded);
    // The timestamp is microseconds since the epoch, written as high 32 bits and then low 32 bits.
    const uint64_t micros = static_cast<uint64_t>(f.seconds) * 1000000 + f.micros;
    Host<uint32_t>(out, 6);  // enhanced packet block
    Host<uint32_t>(out, total);
    Host<uint32_t>(out, 0);  // interface 0
    Host<uint32_t>(out, static_cast<uint32_t>(micros >> 32));
    Host<uint32_t>(out, static_cast<uint32_t>(micros));
    Host<uint32_t>(out, static_cast<uint32_t>(f.bytes.size()));
    Host<uint32_t>(out, f.wire_length != 0 ? f.wire_length : static_cast<uint32_t>(f.bytes.size()));
    out.append(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size());
    out.append(padded - f.bytes.size(), '\0');
    Host<uint32_t>(out, total);
  }
  return out;
}

}  // namespace vexlon::testing
