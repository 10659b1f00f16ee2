/*
 * Turns one captured frame into a UDP datagram. Parse strips the link-layer header that link_type_
 * selects, ByEtherType skips VLAN tags, IPv4 and IPv6 check their lengths against the bytes
 * present, IPv6Chain walks extension headers, and UDP cuts out the payload. Fragments go through
 * Reassemble to fragments_, which is handed now_, the capture time Parse stores first, and returns
 * the whole datagram as one span. out is filled step by step, so its addresses can be set even
 * when the outcome is not kDatagram.
 */
#include "capture/frame_parser.hpp"

namespace vexlon::capture {
namespace {

constexpr uint16_t kEtherIPv4 = 0x0800;
constexpr uint16_t kEtherIPv6 = 0x86dd;
// 802.1Q, 802.1ad (QinQ outer tag), and the older QinQ value some switches use.
constexpr uint16_t kEtherVlanTags[] = {0x8100, 0x88a8, 0x9100};
// More tags than any real network stacks: the frame is not read further.
constexpr int kMaxVlanTags = 8;
constexpr uint8_t kProtoUDP = 17;
constexpr size_t kUDPHeader = 8;

// Reads a big-endian 16-bit value; the caller has already checked that two bytes are present.
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// Network byte order: bytes 00 00 00 02 give 2.
uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A linear scan over the three tag values.
bool IsVlanTag(uint16_t type) {
  for (uint16_t t : kEtherVlanTags) {
    if (t == type) return true;
  }
  return false;
}

// IPv6 extension headers that follow the common layout (next header, length in
// 8-octet units beyond the first 8): hop-by-hop, routing, destination options,
// mobility, HIP, shim6 and the two experimental values.
bool IsPlainExtension(uint8_t next) {
  switch (next) {
    case 0:
    case 43:
    case 60:
    case 135:
    case 139:
    case 140:
    case 253:
    case 254:
      return true;
    default:
      return false;
  }
}

// The address families loopback captures use for IPv6: Linux, the BSDs, macOS.
bool IsIPv6Family(uint32_t family) { return family == 10 || family == 24 || family == 28 || family == 30; }

}  // namespace

// The empty string is returned only for a value outside the enumerators, which a cast could
// produce.
std::string_view FrameOutcomeText(FrameOutcome outcome) {
  switch (outcome) {
    case FrameOutcome::kDatagram:
      return "datagram";
    case FrameOutcome::kFragmentHeld:
      return "fragment held";
    case FrameOutcome::kNotUDP:
      return "not UDP";
    case FrameOutcome::kTruncated:
      return "truncated";
    case FrameOutcome::kMalformed:
      return "malformed";
    case FrameOutcome::kFragmentDropped:
      return "fragment dropped";
    case FrameOutcome::kUnsupportedLink:
      return "unsupported link layer";
  }
  return "";
}

// Goes through LinkName so that the two cannot disagree: any type LinkName does not name is
// unsupported.
bool FrameParser::Supports(int32_t link_type) { return LinkName(link_type) != "unsupported"; }

// The enum's underlying type is int32_t, so any value casts; values without an enumerator fall
// through to "unsupported".
std::string_view FrameParser::LinkName(int32_t link_type) {
  switch (static_cast<LinkType>(link_type)) {
    case LinkType::kNull:
      return "BSD loopback";
    case LinkType::kLoop:
      return "OpenBSD loopback";
    case LinkType::kEthernet:
      return "Ethernet";
    case LinkType::kRaw:
    case LinkType::kRawOpenBSD:
    case LinkType::kRawFile:
      return "raw IP";
    case LinkType::kIPv4:
      return "IPv4";
    case LinkType::kIPv6:
      return "IPv6";
    case LinkType::kLinuxSll:
      return "Linux cooked v1";
    case LinkType::kLinuxSll2:
      return "Linux cooked v2";
  }
  return "unsupported";
}

FrameOutcome FrameParser::Parse(std::span<const uint8_t> frame, int64_t capture_nanos, UDPDatagram& out) {
  // Stored first, so that a fragment in this frame is aged by this frame's capture time.
  now_ = capture_nanos;
  switch (static_cast<LinkType>(link_type_)) {
    case LinkType::kEthernet:
      // Two 6-byte addresses come before the EtherType at offset 12.
      if (frame.size() < 14) return FrameOutcome::kTruncated;
      return ByEtherType(Be16(&frame[12]), frame.subspan(14), out);
    case LinkType::kLinuxSll:
      // The protocol type sits at offset 14 of the 16-byte header.
      if (frame.size() < 16) return FrameOutcome::kTruncated;
      return ByEtherType(Be16(&frame[14]), frame.subspan(16), out);
    case LinkType::kLinuxSll2:
      if (frame.size() < 20) return FrameOutcome::kTruncated;
      // The protocol type comes first in the 20-byte header.
      return ByEtherType(Be16(&frame[0]), frame.subspan(20), out);
    case LinkType::kNull:
    case LinkType::kLoop: {
      if (frame.size() < 4) return FrameOutcome::kTruncated;
      // The family is in the capturing host's byte order (kNull), which the
      // file does not say: both orders are tried, the values do not collide.
      const uint32_t big = Be32(&frame[0]);
      // For example, bytes 02 00 00 00 give big 0x02000000 and little 2, so the frame is read as
      // IPv4.
      const uint32_t little =
          (uint32_t{frame[3]} << 24) | (uint32_t{frame[2]} << 16) | (uint32_t{frame[1]} << 8) | frame[0];
      if (big == 2 || little == 2) return IPv4(frame.subspan(4), out);
      if (IsIPv6Family(big) || IsIPv6Family(little)) return IPv6(frame.subspan(4), out);
      // A family that is neither IPv4 nor IPv6 is not UDP over IP.
      return FrameOutcome::kNotUDP;
    }
    case LinkType::kRaw:
    case LinkType::kRawOpenBSD:
    case LinkType::kRawFile:
    case LinkType::kIPv4:
    case LinkType::kIPv6:
      if (frame.empty()) return FrameOutcome::kTruncated;
      // The version is the high nibble: a first byte of 0x45 gives 4.
      if ((frame[0] >> 4) == 4) return IPv4(frame, out);
      if ((frame[0] >> 4) == 6) return IPv6(frame, out);
      return FrameOutcome::kMalformed;
  }
  // Reached when link_type_ names no type handled above.
  return FrameOutcome::kUnsupportedLink;
}

FrameOutcome FrameParser::ByEtherType(uint16_t ether_type, std::span<const uint8_t> rest, UDPDatagram& out) {
  // Each tag is 4 bytes, 2 of tag control and then the next EtherType. For example, 0x88a8, then
  // 0x8100, then 0x0800 takes two passes and ends in IPv4. A ninth tag gives kMalformed.
  for (int tags = 0; IsVlanTag(ether_type); ++tags) {
    if (tags == kMaxVlanTags) return FrameOutcome::kMalformed;
    if (rest.size() < 4) return FrameOutcome::kTruncated;
    ether_type = Be16(&rest[2]);
    rest = rest.subspan(4);
  }
  if (ether_type == kEtherIPv4) return IPv4(rest, out);
  if (ether_type == kEtherIPv6) return IPv6(rest, out);
  return FrameOutcome::kNotUDP;
}

FrameOutcome FrameParser::IPv4(std::span<const uint8_t> packet, UDPDatagram& out) {
  // 20 bytes is the minimum IPv4 header.
  if (packet.size() < 20) return FrameOutcome::kTruncated;
  if ((packet[0] >> 4) != 4) return FrameOutcome::kMalformed;
  // The header length is counted in 4-octet words: 0x45 gives 5 * 4 = 20.
  const size_t header = size_t{packet[0] & 0x0fu} * 4;
  const size_t total = Be16(&packet[2]);
  // A header under 20 bytes, or a total length shorter than its own header, cannot be valid.
  if (header < 20 || total < header) return FrameOutcome::kMalformed;
  // Link layers pad short frames: the IP length says where the packet ends.
  if (total > packet.size()) return FrameOutcome::kTruncated;
  // Set before the protocol check, so a non-UDP packet still leaves its addresses in out.
  out.src_ip = util::IPAddr::V4(&packet[12]);
  out.dst_ip = util::IPAddr::V4(&packet[16]);
  const uint8_t protocol = packet[9];
  if (protocol != kProtoUDP) return FrameOutcome::kNotUDP;
  // Bounded by the total length, so link padding is excluded: with a total of 60 and a header of
  // 20, the body is 40 bytes even in a 64-byte frame.
  const std::span<const uint8_t> body = packet.subspan(header, total - header);
  // The 0x2000 bit is "more fragments"; the low 13 bits are the offset in 8-octet units, so 185
  // gives 1480 bytes.
  const uint16_t flags_offset = Be16(&packet[6]);
  const bool more = (flags_offset & 0x2000) != 0;
  const uint32_t offset = uint32_t{flags_offset & 0x1fffu} * 8;
  // Without the more bit and with a zero offset, the packet is not a fragment.
  if (!more && offset == 0) return UDP(body, out);

  // The key is source, destination, identification and protocol.
  FragmentKey key{out.src_ip, out.dst_ip, Be16(&packet[4]), protocol};
  std::span<const uint8_t> whole;
  // IPv4 has no next-header chain, so the value the reassembler reports is not used.
  uint8_t ignored = 0;
  const FrameOutcome got = Reassemble(key, Fragment{offset, more, body, protocol}, whole, ignored);
  if (got != FrameOutcome::kDatagram) return got;
  // A datagram reassembled short of its UDP length is broken, not truncated by
  // the capture: its last fragment said where it ends.
  const FrameOutcome udp = UDP(whole, out);
  return udp == FrameOutcome::kTruncated ? FrameOutcome::kMalformed : udp;
}

FrameOutcome FrameParser::IPv6(std::span<const uint8_t> packet, UDPDatagram& out) {
  if (packet.size() < 40) return FrameOutcome::kTruncated;
  if ((packet[0] >> 4) != 6) return FrameOutcome::kMalformed;
  // The payload length leaves out the fixed 40-byte header.
  const size_t payload = Be16(&packet[4]);
  // A zero length announces a jumbogram, which no RADIUS datagram needs.
  if (payload == 0) return FrameOutcome::kMalformed;
  // A payload of 100 needs 140 captured bytes.
  if (40 + payload > packet.size()) return FrameOutcome::kTruncated;
  out.src_ip = util::IPAddr::V6(&packet[8]);
  out.dst_ip = util::IPAddr::V6(&packet[24]);
  // The data is bounded by the payload length, so trailing padding is never parsed. packet[6] is
  // the first next-header value.
  return IPv6Chain(packet[6], packet.subspan(40, payload), false, out);
}

FrameOutcome FrameParser::IPv6Chain(uint8_t next, std::span<const uint8_t> data, bool reassembled, UDPDatagram& out) {
  // pos is the offset of the current header within data.
  size_t pos = 0;
  while (true) {
    if (next == kProtoUDP) {
      const FrameOutcome udp = UDP(data.subspan(pos), out);
      // A reassembled datagram's length is known in full, so a short UDP segment there is reported
      // as malformed rather than truncated.
      return reassembled && udp == FrameOutcome::kTruncated ? FrameOutcome::kMalformed : udp;
    }
    if (IsPlainExtension(next) || next == 51) {
      // A short header is truncated in a captured packet but malformed in a reassembled one, for
      // the same reason.
      if (data.size() - pos < 8) return reassembled ? FrameOutcome::kMalformed : FrameOutcome::kTruncated;
      // The Authentication Header counts its length in 4-octet units, minus two.
      const size_t length = next == 51 ? (size_t{data[pos + 1]} + 2) * 4 : (size_t{data[pos + 1]} + 1) * 8;
      // Read before pos moves past this header.
      next = data[pos];
      if (length > data.size() - pos) return reassembled ? FrameOutcome::kMalformed : FrameOutcome::kTruncated;
      pos += length;
      continue;
    }
    if (next == 44) {
      if (reassembled) return FrameOutcome::kMalformed;  // a fragment inside a fragment
      if (data.size() - pos < 8) return FrameOutcome::kTruncated;
      const uint8_t inner = data[pos];
      const uint16_t offset_flags = Be16(&data[pos + 2]);
      // Masking the low three bits leaves the 13-bit offset already multiplied by 8: 0x05a9 gives
      // offset 0x05a8, which is 1448, with the more bit set.
      const uint32_t offset = offset_flags & 0xfff8u;
      const bool more = (offset_flags & 1) != 0;
      // IPv6 fragment identifications are 32 bits.
      const uint32_t id = Be32(&data[pos + 4]);
      pos += 8;
      // An atomic fragment (RFC 6946) is a whole datagram.
      if (offset == 0 && !more) {
        next = inner;
        continue;
      }
      // The identification comes from the fragment header, with 0 in the protocol field.
      FragmentKey key{out.src_ip, out.dst_ip, id, 0};
      std::span<const uint8_t> whole;
      uint8_t first_next = 0;
      // The fragment's own next-header value goes along; first_next receives the value the
      // reassembler reports for the whole datagram.
      const FrameOutcome got = Reassemble(key, Fragment{offset, more, data.subspan(pos), inner}, whole, first_next);
      if (got != FrameOutcome::kDatagram) return got;
      // This recursion happens at most once, because a reassembled chain rejects another fragment
      // header.
      return IPv6Chain(first_next, whole, true, out);
    }
    return FrameOutcome::kNotUDP;
  }
}

// Maps the reassembler's answer onto a frame outcome: a duplicate counts as held, and an overlap
// or an oversize datagram counts as dropped, as does any unlisted value.
FrameOutcome FrameParser::Reassemble(const FragmentKey& key, const Fragment& fragment, std::span<const uint8_t>& whole,
                                     uint8_t& next_header) {
  switch (fragments_.Add(key, fragment, now_, whole, next_header)) {
    case FragmentReassembler::Outcome::kComplete:
      return FrameOutcome::kDatagram;
    case FragmentReassembler::Outcome::kHeld:
    case FragmentReassembler::Outcome::kDuplicate:
      return FrameOutcome::kFragmentHeld;
    case FragmentReassembler::Outcome::kOverlap:
    case FragmentReassembler::Outcome::kTooLarge:
      return FrameOutcome::kFragmentDropped;
  }
  return FrameOutcome::kFragmentDropped;
}

FrameOutcome FrameParser::UDP(std::span<const uint8_t> segment, UDPDatagram& out) {
  // The 8-byte header holds the ports, the length and the checksum.
  if (segment.size() < kUDPHeader) return FrameOutcome::kTruncated;
  const size_t length = Be16(&segment[4]);
  // The UDP length includes its own header, so a value under 8 contradicts itself.
  if (length < kUDPHeader) return FrameOutcome::kMalformed;
  if (length > segment.size()) return FrameOutcome::kTruncated;
  out.src_port = Be16(&segment[0]);
  out.dst_port = Be16(&segment[2]);
  // A length of 28 gives a 20-byte payload. The span points into the frame or into the reassembled
  // buffer, and any bytes past the length are left out.
  out.payload = segment.subspan(kUDPHeader, length - kUDPHeader);
  return FrameOutcome::kDatagram;
}

}  // namespace vexlon::capture
