// The frame parser on hand-made frames: every link layer down to the UDP
// datagram, and frames that are cut short, broken or not RADIUS.
#include "capture/frame_parser.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/frames.hpp"

namespace vexlon::capture {
namespace {

using testing::Bytes;
using testing::Concat;

// A 24-octet RADIUS packet: code 1, identifier 7, length 24, a 16-octet authenticator, then one
// attribute of type 1 and length 4 holding "bo". Its length field matches its size.
const Bytes kPayload = {1,    7,    0,    24,   0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8,
                        0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf, 0xb0, 1,    4,    'b',  'o'};

// V4 and V6 differ in every address and port, so the checks below show which family was parsed.
Bytes V4() { return testing::UDPv4("192.0.2.10", 40000, "198.51.100.1", 1812, kPayload); }
Bytes V6() { return testing::UDPv6("2001:db8::10", 40001, "2001:db8::1", 1813, kPayload); }

struct LinkCase {
  std::string name;
  LinkType link;
  Bytes frame;
  bool v6;
};

class LinkLayers : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkLayers, ReachTheUDPDatagram) {
  const LinkCase& c = GetParam();
  FrameParser parser(static_cast<int32_t>(c.link));
  UDPDatagram d;
  // Every link type must yield exactly kPayload with the inner addresses and ports. Padding, VLAN
  // tags and extension headers must not leak into the payload.
  ASSERT_EQ(parser.Parse(c.frame, 0, d), FrameOutcome::kDatagram);
  EXPECT_EQ(Bytes(d.payload.begin(), d.payload.end()), kPayload);
  if (c.v6) {
    EXPECT_EQ(d.src_ip.ToString(), "2001:db8::10");
    EXPECT_EQ(d.dst_ip.ToString(), "2001:db8::1");
    EXPECT_EQ(d.src_port, 40001);
    EXPECT_EQ(d.dst_port, 1813);
  } else {
    EXPECT_EQ(d.src_ip.ToString(), "192.0.2.10");
    EXPECT_EQ(d.dst_ip.ToString(), "198.51.100.1");
    EXPECT_EQ(d.src_port, 40000);
    EXPECT_EQ(d.dst_port, 1812);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, LinkLayers,
    ::testing::Values(
        LinkCase{"EthernetIPv4", LinkType::kEthernet, testing::Ethernet(0x0800, V4()), false},
        LinkCase{"EthernetIPv6", LinkType::kEthernet, testing::Ethernet(0x86dd, V6()), true},
        // Short frames are padded to 60 octets: the IP length ends the packet.
        LinkCase{"EthernetPadded", LinkType::kEthernet,
                 Concat({testing::Ethernet(0x0800, V4()), Bytes(40, 0xee)}), false},
        LinkCase{"Ethernet8021Q", LinkType::kEthernet, testing::Ethernet(0x0800, V4(), {0x8100}), false},
        LinkCase{"EthernetQinQ", LinkType::kEthernet, testing::Ethernet(0x86dd, V6(), {0x88a8, 0x8100}), true},
        LinkCase{"EthernetOldQinQ", LinkType::kEthernet, testing::Ethernet(0x0800, V4(), {0x9100, 0x8100}), false},
        LinkCase{"CookedV1", LinkType::kLinuxSll, testing::CookedV1(0x0800, V4()), false},
        LinkCase{"CookedV1Vlan", LinkType::kLinuxSll, testing::CookedV1(0x8100, Concat({{0, 5, 0x86, 0xdd}, V6()})),
                 true},
        LinkCase{"CookedV2", LinkType::kLinuxSll2, testing::CookedV2(0x86dd, V6()), true},
        LinkCase{"RawIPv4", LinkType::kRaw, V4(), false},
        LinkCase{"RawIPv6File", LinkType::kRawFile, V6(), true},
        LinkCase{"RawOpenBSD", LinkType::kRawOpenBSD, V4(), false},
        LinkCase{"LinkIPv4", LinkType::kIPv4, V4(), false},
        LinkCase{"LinkIPv6", LinkType::kIPv6, V6(), true},
        LinkCase{"NullLittleEndianIPv4", LinkType::kNull, testing::Loopback(2, V4(), false), false},
        LinkCase{"NullBigEndianIPv6", LinkType::kNull, testing::Loopback(30, V6(), true), true},
        LinkCase{"NullLinuxIPv6", LinkType::kNull, testing::Loopback(10, V6(), false), true},
        LinkCase{"LoopIPv6", LinkType::kLoop, testing::Loopback(24, V6(), true), true},
        // Hop-by-hop, routing, destination options, then UDP.
        LinkCase{"IPv6ExtensionHeaders", LinkType::kRaw,
                 testing::IPv6Packet("2001:db8::10", "2001:db8::1", 0,
                                     Concat({testing::IPv6Extension(43, 16), testing::IPv6Extension(60, 8),
                                             testing::IPv6Extension(17, 8), testing::UDPSegment(40001, 1813, kPayload)})),
                 true},
        LinkCase{"IPv6AtomicFragment", LinkType::kRaw,
                 testing::IPv6Packet("2001:db8::10", "2001:db8::1", 44,
                                     Concat({testing::IPv6FragmentHeader(17, 0, false, 9),
                                             testing::UDPSegment(40001, 1813, kPayload)})),
                 true},
        LinkCase{"IPv4Options", LinkType::kRaw,
                 [] {
                   Bytes p = testing::IPv4Packet("192.0.2.10", "198.51.100.1", 17,
                                                 Concat({Bytes(4, 1), testing::UDPSegment(40000, 1812, kPayload)}));
                   p[0] = 0x46;  // 24-octet header: one word of options (four NOPs)
                   return p;
                 }(),
                 false}),
    [](const auto& test) { return test.param.name; });

struct BrokenCase {
  std::string name;
  int32_t link;
  Bytes frame;
  FrameOutcome expected;
};

// Keeps the first keep octets, to end a frame inside a header or the datagram.
Bytes Cut(Bytes b, size_t keep) {
  b.resize(keep);
  return b;
}

// Overwrites one octet of a copy, to break a single header field.
Bytes WithByte(Bytes b, size_t at, uint8_t value) {
  b[at] = value;
  return b;
}

class BrokenFrames : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFrames, AreClassifiedNotRead) {
  const BrokenCase& c = GetParam();
  FrameParser parser(c.link);
  UDPDatagram d;
  // The failure message parses the frame a second time only to print the outcome's text.
  EXPECT_EQ(parser.Parse(c.frame, 0, d), c.expected) << FrameOutcomeText(parser.Parse(c.frame, 0, d));
}

constexpr int32_t kEth = static_cast<int32_t>(LinkType::kEthernet);
constexpr int32_t kRaw = static_cast<int32_t>(LinkType::kRaw);

INSTANTIATE_TEST_SUITE_P(
    Frames, BrokenFrames,
    ::testing::Values(
        BrokenCase{"Empty", kEth, {}, FrameOutcome::kTruncated},
        BrokenCase{"EthernetHeaderOnly", kEth, Cut(testing::Ethernet(0x0800, V4()), 13), FrameOutcome::kTruncated},
        BrokenCase{"Arp", kEth, testing::Ethernet(0x0806, Bytes(28, 0)), FrameOutcome::kNotUDP},
        BrokenCase{"VlanTagCut", kEth, Cut(testing::Ethernet(0x0800, V4(), {0x8100}), 16), FrameOutcome::kTruncated},
        BrokenCase{"NineVlanTags", kEth, testing::Ethernet(0x0800, V4(), std::vector<uint16_t>(9, 0x8100)),
                   FrameOutcome::kMalformed},
        BrokenCase{"Tcp", kRaw, testing::IPv4Packet("192.0.2.1", "192.0.2.2", 6, Bytes(20, 0)), FrameOutcome::kNotUDP},
        BrokenCase{"IPv4HeaderCut", kRaw, Cut(V4(), 19), FrameOutcome::kTruncated},
        BrokenCase{"IPv4CutInsideDatagram", kRaw, Cut(V4(), 40), FrameOutcome::kTruncated},
        BrokenCase{"IPv4HeaderLengthTooSmall", kRaw, WithByte(V4(), 0, 0x44), FrameOutcome::kMalformed},
        BrokenCase{"IPv4TotalBelowHeader", kRaw, WithByte(WithByte(V4(), 2, 0), 3, 12), FrameOutcome::kMalformed},
        BrokenCase{"UDPLengthBelowHeader", kRaw, WithByte(V4(), 25, 5), FrameOutcome::kMalformed},
        BrokenCase{"UDPLengthBeyondPacket", kRaw, WithByte(V4(), 25, 200), FrameOutcome::kTruncated},
        BrokenCase{"IPv6HeaderCut", kRaw, Cut(V6(), 39), FrameOutcome::kTruncated},
        BrokenCase{"IPv6Jumbogram", kRaw, WithByte(WithByte(V6(), 4, 0), 5, 0), FrameOutcome::kMalformed},
        BrokenCase{"IPv6Esp", kRaw, testing::IPv6Packet("2001:db8::1", "2001:db8::2", 50, Bytes(16, 0)),
                   FrameOutcome::kNotUDP},
        BrokenCase{"IPv6ExtensionBeyondPacket", kRaw,
                   testing::IPv6Packet("2001:db8::1", "2001:db8::2", 60, WithByte(testing::IPv6Extension(17, 8), 1, 4)),
                   FrameOutcome::kTruncated},
        BrokenCase{"IPVersionFive", kRaw, WithByte(V4(), 0, 0x55), FrameOutcome::kMalformed},
        BrokenCase{"IPv4InsideIPv6Ethertype", kEth, testing::Ethernet(0x86dd, V4()), FrameOutcome::kMalformed},
        BrokenCase{"LoopbackUnknownFamily", static_cast<int32_t>(LinkType::kNull), testing::Loopback(7, V4(), false),
                   FrameOutcome::kNotUDP},
        BrokenCase{"UnsupportedLink", 147, V4(), FrameOutcome::kUnsupportedLink}),
    [](const auto& test) { return test.param.name; });

TEST(FrameParserLinks, SupportedLinkTypesHaveNames) {
  // Supports must accept each of these ten link type numbers; LinkName maps a number to its text
  // name.
  for (int32_t link : {0, 1, 12, 14, 101, 108, 113, 228, 229, 276}) {
    EXPECT_TRUE(FrameParser::Supports(link)) << link;
  }
  EXPECT_FALSE(FrameParser::Supports(105));  // 802.11
  EXPECT_EQ(FrameParser::LinkName(276), "Linux cooked v2");
}

}  // namespace
}  // namespace vexlon::capture
