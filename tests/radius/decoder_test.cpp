// The wire decoder: datagram and attribute framing errors, fallback names,
// vendor sub-attributes, tags and value decoding by data type.
#include "radius/decoder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "radius/embedded.hpp"
#include "support/scoped_time_zone.hpp"
#include "support/wire.hpp"

namespace vexlon::radius {
namespace {

using testing::Be32;
using testing::BytesOf;
using testing::WireBuilder;

// A datagram from raw octets: header with the given declared length, then body.
std::vector<uint8_t> Datagram(uint16_t declared, const std::vector<uint8_t>& body, uint8_t code = 1) {
  // Code, identifier 42, then the declared length big-endian in octets 2 and 3. The declared
  // length may disagree with the real size: 4097 becomes 0x10, 0x01.
  std::vector<uint8_t> d = {code, 42, static_cast<uint8_t>(declared >> 8), static_cast<uint8_t>(declared)};
  // A distinct authenticator, 0x10 to 0x1f, lets tests confirm it is copied from octets 4 to 19.
  for (int i = 0; i < 16; ++i) d.push_back(static_cast<uint8_t>(0x10 + i));
  // The body follows the 20-octet header, so the datagram size is 20 plus the body size.
  d.insert(d.end(), body.begin(), body.end());
  return d;
}

// A parse failure is recorded by EXPECT, but the dictionary is still returned so the test can go
// on and report further failures.
std::unique_ptr<Dictionary> DictFrom(const std::string& text) {
  auto d = std::make_unique<Dictionary>();
  std::istringstream in(text);
  auto st = d->ParseReader(in);
  EXPECT_TRUE(st) << st.error().Message();
  return d;
}

// Besides the ordinary attributes, this dictionary gives tagged attributes, rarer data types, and
// vendors with unusual format widths. Vendor 4000 has a two-octet type. Vendor 4001 has no length
// field. Vendor 4002 has a two-octet length. Vendors 4003 and 4004 have widths that yield no
// sub-attributes. Vendor 429 has a four-octet type and no length field.
const char* k_test_dict = R"(
ATTRIBUTE User-Name          1   string
ATTRIBUTE NAS-IP-Address     4   ipaddr
ATTRIBUTE NAS-Port           5   uint32
ATTRIBUTE Vendor-Specific    26  vsa
ATTRIBUTE Acct-Status-Type   40  uint32
VALUE     Acct-Status-Type   Start  1
ATTRIBUTE Event-Timestamp    55  date
ATTRIBUTE Tunnel-Type        64  uint32  has_tag
VALUE     Tunnel-Type        VLAN   13
ATTRIBUTE Tunnel-Private-Group-Id 81 string has_tag
ATTRIBUTE Framed-IPv6-Address 168 ipv6addr
ATTRIBUTE Test-Byte          240 byte
VALUE     Test-Byte          Seven  7
ATTRIBUTE Test-Short         241 short
ATTRIBUTE Test-Signed        242 signed
ATTRIBUTE Test-Text          243 text
ATTRIBUTE Test-Ifid          244 ifid
VENDOR    Cisco              9
BEGIN-VENDOR Cisco
ATTRIBUTE AVPair             1   string
ATTRIBUTE Tagged-Looking     2   string  has_tag
END-VENDOR Cisco
VENDOR    Wide               4000   format=2,1
VENDOR    NoLen              4001   format=1,0
VENDOR    LongLen            4002   format=1,2
VENDOR    Backwards          4003   format=-1,1
VENDOR    Huge               4004   format=2147483647,2147483647
BEGIN-VENDOR Wide
ATTRIBUTE Name               3   string
ATTRIBUTE Far-Name           0x1234 string
END-VENDOR
VENDOR    Usr                429   format=4,0
BEGIN-VENDOR Usr
ATTRIBUTE Last-Number-Dialed-Out 0x0066 string
ATTRIBUTE Connect-Speed      0x9823 integer
VALUE     Usr-Connect-Speed  56000  0x0B
ATTRIBUTE Top-Of-Field       0xFFFFFFFF string
END-VENDOR Usr
)";

// Parses the test dictionary once per suite, with the same ownership as the built-in fixture.
class DecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dict = DictFrom(k_test_dict).release(); }
  static void TearDownTestSuite() {
    delete dict;
    dict = nullptr;
  }
  // Each call builds a fresh decoder over the shared dictionary.
  static util::Result<PacketRef> Decode(const std::vector<uint8_t>& bytes) { return Decoder(*dict).Decode(bytes); }
  static const Dictionary* dict;
};
const Dictionary* DecoderTest::dict = nullptr;

// For each malformed datagram this checks the message, the error kind, and the structured problem.
TEST_F(DecoderTest, RejectedDatagrams) {
  using F = DecodeFailure;
  struct Case {
    const char* what;
    std::vector<uint8_t> datagram;
    const char* want;
    DecodeProblem problem;
  };
  // 20 header octets plus 4077 body octets make 4097, equal to the declared length. Only the
  // declared value's size can cause the rejection, not a mismatch with the data.
  std::vector<uint8_t> big = Datagram(4097, std::vector<uint8_t>(4077, 0));
  // Problem fields are reason, offset, length and available. Attribute offsets count from the
  // start of the attribute area: after a six-octet attribute, the next one starts at offset 6.
  // Declared 27 leaves one stray octet at offset 6, too few for a type and a length, so it is
  // truncated rather than an invalid length. Declared 24 leaves a four-octet area, shorter than
  // the six-octet attribute present.
  const Case cases[] = {
      {"empty", {}, "packet too short: 0 bytes (minimum 20)", {F::kPacketTooShort, 0, 0, 0}},
      {"19 octets",
       std::vector<uint8_t>(19, 1),
       "packet too short: 19 bytes (minimum 20)",
       {F::kPacketTooShort, 0, 19, 0}},
      {"declared 4097", big, "invalid packet length: 4097", {F::kInvalidPacketLength, 0, 4097, 0}},
      {"declared 19", Datagram(19, {}), "invalid packet length: 19", {F::kInvalidPacketLength, 0, 19, 0}},
      {"declared 0", Datagram(0, {}), "invalid packet length: 0", {F::kInvalidPacketLength, 0, 0, 0}},
      {"declared 40, 30 present",
       Datagram(40, std::vector<uint8_t>(10, 0)),
       "packet length 40 exceeds available data 30",
       {F::kLengthExceedsData, 0, 40, 30}},
      {"length 1 after a 6-octet attribute",
       Datagram(28, {1, 6, 'a', 'b', 'c', 'd', 5, 1}),
       "decoding attributes: invalid attribute length 1 at offset 6",
       {F::kInvalidAttributeLength, 6, 1, 0}},
      {"length 0 first",
       Datagram(22, {1, 0}),
       "decoding attributes: invalid attribute length 0 at offset 0",
       {F::kInvalidAttributeLength, 0, 0, 0}},
      {"stray octet at the end",
       Datagram(27, {1, 6, 'a', 'b', 'c', 'd', 5}),
       "decoding attributes: truncated attribute at offset 6",
       {F::kTruncatedAttribute, 6, 0, 0}},
      {"attribute longer than the area",
       Datagram(26, {1, 10, 'a', 'b', 'c', 'd'}),
       "decoding attributes: attribute length 10 exceeds remaining data at offset 0",
       {F::kAttributeExceedsData, 0, 10, 0}},
      // The declared length cuts the area, not the datagram's size.
      {"attribute past the declared length",
       Datagram(24, {1, 6, 'a', 'b', 'c', 'd'}),
       "decoding attributes: attribute length 6 exceeds remaining data at offset 0",
       {F::kAttributeExceedsData, 0, 6, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = Decode(c.datagram);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message(), c.want);
    EXPECT_EQ(r.error().Kind(), util::ErrorKind::Decode);
    // The reason and place travel as values; the message is written from them.
    const DecodeProblem* problem = DecodeProblemOf(r.error());
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->reason, c.problem.reason);
    EXPECT_EQ(problem->offset, c.problem.offset);
    EXPECT_EQ(problem->length, c.problem.length);
    EXPECT_EQ(problem->available, c.problem.available);
    // Rebuilding the error from the problem alone reproduces the exact message, so the problem
    // holds everything the text needs.
    EXPECT_EQ(DecodeError(*problem).Message(), c.want);
    // DecodeWithAddr returns the same error unchanged.
    auto r2 = Decoder(*dict).DecodeWithAddr(c.datagram, IPAddr::Parse("10.0.0.1"), 1812, std::nullopt, 0);
    ASSERT_FALSE(r2);
    EXPECT_EQ(r2.error().Message(), c.want);
    ASSERT_NE(DecodeProblemOf(r2.error()), nullptr);
    EXPECT_EQ(DecodeProblemOf(r2.error())->reason, c.problem.reason);
  }
}

// The problem is not found from a plain error carrying the same text, so DecodeProblemOf does not
// match on messages. It also survives further wrapping by a caller.
TEST_F(DecoderTest, ProblemIsFoundOnlyOnDecodeErrors) {
  EXPECT_EQ(DecodeProblemOf(util::Error("packet too short: 3 bytes (minimum 20)")), nullptr);
  // Wrapped further by a caller, the problem stays reachable.
  auto r = Decode(Datagram(22, {1, 0}));
  ASSERT_FALSE(r);
  const util::Error outer = util::Error::Wrap("reading capture", r.error());
  ASSERT_NE(DecodeProblemOf(outer), nullptr);
  EXPECT_EQ(DecodeProblemOf(outer)->reason, DecodeFailure::kInvalidAttributeLength);
}

// The outer message carries the "decoding attributes: " prefix, while the cause keeps the
// attribute-level text without it.
TEST_F(DecoderTest, AttributeErrorKeepsTheInnerError) {
  auto r = Decode(Datagram(28, {1, 6, 'a', 'b', 'c', 'd', 5, 1}));
  ASSERT_FALSE(r);
  ASSERT_NE(r.error().Cause(), nullptr);
  EXPECT_EQ(r.error().Cause()->Message(), "invalid attribute length 1 at offset 6");
}

TEST_F(DecoderTest, HeaderRawAndAddresses) {
  // 60 octets declaring 40: the surplus (which would not parse) is ignored.
  std::vector<uint8_t> body = {1, 7, 'a', 'l', 'i', 'c', 'e', 5, 6, 0, 0, 0, 9, 250, 7, 1, 2, 3, 4, 5};
  // The body holds User-Name (7 octets), NAS-Port (6 octets, value 9) and type 250 (7 octets): 20
  // octets. With the 20-octet header that makes the declared 40. The 0xff filler beyond would not
  // parse, but lies past the declared length.
  body.resize(40, 0xff);
  auto bytes = Datagram(40, body, 4);
  ASSERT_EQ(bytes.size(), 60u);
  auto r = Decode(bytes);
  ASSERT_TRUE(r) << r.error().Message();
  const Packet& p = **r;
  EXPECT_EQ(p.Code(), 4);
  EXPECT_EQ(p.Identifier(), 42);
  EXPECT_EQ(p.Length(), 40);
  EXPECT_EQ(std::vector<uint8_t>(p.Authenticator().begin(), p.Authenticator().end()),
            std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 20));
  // Raw holds only the declared 40 octets, not the 20 surplus ones.
  EXPECT_EQ(std::vector<uint8_t>(p.Raw().begin(), p.Raw().end()),
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
  // Decode without addresses leaves both addresses empty and both ports 0, while the receive time
  // is still set.
  EXPECT_FALSE(p.SrcIP());
  EXPECT_FALSE(p.DstIP());
  EXPECT_EQ(p.SrcPort(), 0);
  EXPECT_EQ(p.DstPort(), 0);
  EXPECT_FALSE(p.Time().IsZero());
  ASSERT_EQ(p.Attributes().size(), 3u);
  EXPECT_EQ(p.GetString("User-Name"), "alice");
  EXPECT_EQ(p.GetString("NAS-Port"), "9");
  // Type 250 is undefined in the test dictionary, so it gets the fallback name and a hex display
  // of all five octets.
  EXPECT_EQ(p.GetString("Attr-250"), "0x0102030405");
}

// A declared length of 20 is the header alone, and zero attributes is a success. The addresses
// given are kept as given, IPv4 source and IPv6 destination alike.
TEST_F(DecoderTest, EmptyAttributeAreaAndAddresses) {
  auto bytes = Datagram(20, {});
  auto r = Decoder(*dict).DecodeWithAddr(bytes, IPAddr::Parse("192.0.2.1"), 50000, IPAddr::Parse("2001:db8::1"), 1813);
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_TRUE((*r)->Attributes().empty());
  EXPECT_EQ(util::AddrText((*r)->SrcIP()), "192.0.2.1");
  EXPECT_EQ((*r)->SrcPort(), 50000);
  EXPECT_EQ(util::AddrText((*r)->DstIP()), "2001:db8::1");
  EXPECT_EQ((*r)->DstPort(), 1813);
}

// Expectations for one standard attribute. string_val is empty where StringVal has no text for the
// type. integer is 0 where the value is not numeric. raw is the value as sent, including any tag
// octet.
struct AttrCase {
  const char* what;
  std::vector<uint8_t> datagram;
  const char* name;
  AttrType type;
  std::string display;
  std::string string_val;
  uint32_t integer;
  std::optional<uint8_t> tag;
  std::vector<uint8_t> raw;
};

TEST_F(DecoderTest, SingleAttributeValues) {
  // Values too short for their type fall back instead of failing. A two-octet integer shows "0"
  // with IntegerVal 0. A three-octet address shows "<nil>". A one-octet short shows "0x01" with
  // integer 0. A five-octet integer reads its first four octets: {0, 0, 1, 0} gives 256. Byte,
  // short, signed and ifid values display as hex.
  const AttrCase cases[] = {
      {"unknown type 250",
       WireBuilder(1).Raw(250, {0xca, 0xfe}).Bytes(),
       "Attr-250",
       AttrType::Octets,
       "0xcafe",
       "",
       0,
       std::nullopt,
       {0xca, 0xfe}},
      {"empty unknown value",
       WireBuilder(1).Raw(251, {}).Bytes(),
       "Attr-251",
       AttrType::Octets,
       "0x",
       "",
       0,
       std::nullopt,
       {}},
      {"string, no character-set check",
       WireBuilder(1).Raw(1, {'b', 0xff, 0x00, 'b'}).Bytes(),
       "User-Name",
       AttrType::String,
       std::string("b\xff\0b", 4),
       std::string("b\xff\0b", 4),
       0,
       std::nullopt,
       {'b', 0xff, 0x00, 'b'}},
      {"text",
       WireBuilder(1).String(243, "hi").Bytes(),
       "Test-Text",
       AttrType::Text,
       "hi",
       "hi",
       0,
       std::nullopt,
       {'h', 'i'}},
      {"integer with surplus",
       WireBuilder(1).Raw(5, {0, 0, 1, 0, 9}).Bytes(),
       "NAS-Port",
       AttrType::Uint32,
       "256",
       "",
       256,
       std::nullopt,
       {0, 0, 1, 0, 9}},
      {"integer of 2 octets",
       WireBuilder(1).Raw(5, {0, 7}).Bytes(),
       "NAS-Port",
       AttrType::Uint32,
       "0",
       "",
       0,
       std::nullopt,
       {0, 7}},
      {"ipaddr of 3 octets",
       WireBuilder(1).Raw(4, {10, 0, 0}).Bytes(),
       "NAS-IP-Address",
       AttrType::IPAddr,
       "<nil>",
       "",
       0,
       std::nullopt,
       {10, 0, 0}},
      {"ipaddr",
       WireBuilder(1).IPv4(4, "10.1.2.3").Bytes(),
       "NAS-IP-Address",
       AttrType::IPAddr,
       "10.1.2.3",
       "",
       0,
       std::nullopt,
       {10, 1, 2, 3}},
      {"ipv6addr",
       WireBuilder(1).Raw(168, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}).Bytes(),
       "Framed-IPv6-Address",
       AttrType::IPv6Addr,
       "2001:db8::1",
       "",
       0,
       std::nullopt,
       {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"ipv6addr too short",
       WireBuilder(1).Raw(168, {0x20, 0x01}).Bytes(),
       "Framed-IPv6-Address",
       AttrType::IPv6Addr,
       "<nil>",
       "",
       0,
       std::nullopt,
       {0x20, 0x01}},
      {"named byte shows hex",
       WireBuilder(1).Raw(240, {7}).Bytes(),
       "Test-Byte",
       AttrType::Byte,
       "0x07",
       "Seven",
       7,
       std::nullopt,
       {7}},
      {"short",
       WireBuilder(1).Raw(241, {1, 2}).Bytes(),
       "Test-Short",
       AttrType::Short,
       "0x0102",
       "",
       0x102,
       std::nullopt,
       {1, 2}},
      {"short of 1 octet",
       WireBuilder(1).Raw(241, {1}).Bytes(),
       "Test-Short",
       AttrType::Short,
       "0x01",
       "",
       0,
       std::nullopt,
       {1}},
      {"signed",
       WireBuilder(1).U32(242, 0xfffffffe).Bytes(),
       "Test-Signed",
       AttrType::Signed,
       "0xfffffffe",
       "",
       0xfffffffe,
       std::nullopt,
       {0xff, 0xff, 0xff, 0xfe}},
      {"ifid",
       WireBuilder(1).Raw(244, {1, 2, 3, 4, 5, 6, 7, 8}).Bytes(),
       "Test-Ifid",
       AttrType::IfID,
       "0x0102030405060708",
       "",
       0,
       std::nullopt,
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"short Vendor-Specific is an ordinary attribute",
       WireBuilder(1).Raw(26, {0, 0, 0, 9}).Bytes(),
       "Vendor-Specific",
       AttrType::VSA,
       "0x00000009",
       "",
       0,
       std::nullopt,
       {0, 0, 0, 9}},
      {"tagged string",
       WireBuilder(1).Raw(81, {0x05, '1', '0'}).Bytes(),
       "Tunnel-Private-Group-Id",
       AttrType::String,
       "10",
       "10",
       0,
       5,
       {0x05, '1', '0'}},
      {"tag range ends at 0x1f",
       WireBuilder(1).Raw(81, {0x1f, 'x'}).Bytes(),
       "Tunnel-Private-Group-Id",
       AttrType::String,
       "x",
       "x",
       0,
       0x1f,
       {0x1f, 'x'}},
      {"0x20 is not a tag",
       WireBuilder(1).Raw(81, {0x20, '1', '0'}).Bytes(),
       "Tunnel-Private-Group-Id",
       AttrType::String,
       " 10",
       " 10",
       0,
       std::nullopt,
       {0x20, '1', '0'}},
      {"0x00 is not a tag",
       WireBuilder(1).Raw(81, {0x00, 'a'}).Bytes(),
       "Tunnel-Private-Group-Id",
       AttrType::String,
       std::string("\0a", 2),
       std::string("\0a", 2),
       0,
       std::nullopt,
       {0x00, 'a'}},
      {"empty tagged value",
       WireBuilder(1).Raw(81, {}).Bytes(),
       "Tunnel-Private-Group-Id",
       AttrType::String,
       "",
       "",
       0,
       std::nullopt,
       {}},
      {"tagged integer",
       WireBuilder(1).Raw(64, {0x01, 0, 0, 0x0d}).Bytes(),
       "Tunnel-Type",
       AttrType::Uint32,
       "VLAN",
       "VLAN",
       13,
       1,
       {0x01, 0, 0, 0x0d}},
      {"untagged integer of a tagged attribute",
       WireBuilder(1).Raw(64, {0, 0, 0, 0x0d}).Bytes(),
       "Tunnel-Type",
       AttrType::Uint32,
       "VLAN",
       "VLAN",
       13,
       std::nullopt,
       {0, 0, 0, 0x0d}},
      {"tagged integer with four value octets",
       WireBuilder(1).Raw(64, {0x02, 0, 0, 0, 0x0d}).Bytes(),
       "Tunnel-Type",
       AttrType::Uint32,
       "VLAN",
       "VLAN",
       13,
       2,
       {0x02, 0, 0, 0, 0x0d}},
      {"tagged integer of two value octets",
       WireBuilder(1).Raw(64, {0x02, 0, 0x0d}).Bytes(),
       "Tunnel-Type",
       AttrType::Uint32,
       "0",
       "",
       0,
       2,
       {0x02, 0, 0x0d}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = Decode(c.datagram);
    ASSERT_TRUE(r) << r.error().Message();
    // Each case holds exactly one standard attribute.
    ASSERT_EQ((*r)->Attributes().size(), 1u);
    const AVP& a = (*r)->Attributes()[0];
    EXPECT_EQ(a.Name(), c.name);
    EXPECT_EQ(a.VendorID(), 0u);
    EXPECT_EQ(a.VendorType(), 0);
    EXPECT_EQ(a.DataType(), c.type);
    EXPECT_EQ(a.StringValue(), c.display);
    EXPECT_EQ(a.StringVal(), c.string_val);
    EXPECT_EQ(a.IntegerVal(), c.integer);
    // The tag range is 0x01 to 0x1f: 0x00 and 0x20 stay part of the data. For a tagged integer the
    // tag takes the first octet, so {0x01, 0, 0, 0x0d} is tag 1 with value 13. Four value octets
    // after the tag also give 13. Two value octets keep the tag but decode to 0.
    EXPECT_EQ(a.Tag(), c.tag);
    EXPECT_EQ(a.Tagged(), c.tag.has_value());
    // RawValue keeps the tag octet: {0x05, '1', '0'} displays "10", but its raw value still starts
    // with 0x05.
    EXPECT_EQ(std::vector<uint8_t>(a.RawValue().begin(), a.RawValue().end()), c.raw);
  }
}

TEST_F(DecoderTest, DatesInTheLocalZone) {
  // Fixes the local zone, so the rendered dates do not depend on the host.
  testing::ScopedTimeZone utc("UTC");
  struct Case {
    std::vector<uint8_t> value;
    const char* display;
  } cases[] = {
      {{0, 0, 0, 0}, "1970-01-01T00:00:00Z"},
      {{0x65, 0x92, 0x00, 0x80}, "2024-01-01T00:00:00Z"},
      {{0, 0, 1}, "0001-01-01T00:00:00Z"},  // too short: the zero time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    auto r = Decode(WireBuilder(4).Raw(55, c.value).Bytes());
    ASSERT_TRUE(r);
    const AVP& a = (*r)->Attributes()[0];
    EXPECT_EQ(a.Name(), "Event-Timestamp");
    EXPECT_EQ(a.StringValue(), c.display);
  }
}

TEST_F(DecoderTest, VendorSpecificBetweenNeighbours) {
  // A vendor value starts with the four-octet vendor id, big-endian, followed by the
  // sub-attributes.
  std::vector<uint8_t> vsa = Be32(9);
  // Each sub-attribute length counts its own two-octet header: 7 is 2 plus the five octets of
  // "a=bcd".
  const std::vector<uint8_t> subs = {1,   7, 'a', '=', 'b', 'c', 'd',  // AVPair "a=bcd"
                                     250, 3, 'z'};                     // undefined sub-type
  vsa.insert(vsa.end(), subs.begin(), subs.end());
  auto bytes = WireBuilder(1).String(1, "bob").Raw(26, vsa).U32(5, 3).Bytes();
  auto r = Decode(bytes);
  ASSERT_TRUE(r) << r.error().Message();
  auto attrs = (*r)->Attributes();
  // The one type-26 attribute expands in place into two attributes, so the neighbours keep their
  // order around it: four in all.
  ASSERT_EQ(attrs.size(), 4u);
  EXPECT_EQ(attrs[0].Name(), "User-Name");
  EXPECT_EQ(attrs[1].Name(), "Cisco-AVPair");
  EXPECT_EQ(attrs[1].StringValue(), "a=bcd");
  EXPECT_EQ(attrs[2].Name(), "Cisco-Attr-250");
  EXPECT_EQ(attrs[2].DataType(), AttrType::Octets);
  EXPECT_EQ(attrs[2].StringValue(), "0x7a");
  EXPECT_EQ(attrs[3].Name(), "NAS-Port");
  // Both expanded sub-attributes keep the outer type 26 and vendor 9.
  for (size_t i : {size_t{1}, size_t{2}}) {
    EXPECT_EQ(attrs[i].Type(), 26);
    EXPECT_EQ(attrs[i].VendorID(), 9u);
  }
  EXPECT_EQ(attrs[1].VendorType(), 1);
  EXPECT_EQ(attrs[2].VendorType(), 250);
  // The raw value of a sub-attribute is its payload alone, without the vendor id or the
  // sub-attribute header.
  EXPECT_EQ(std::string(attrs[1].RawValue().begin(), attrs[1].RawValue().end()), "a=bcd");
}

struct VendorCase {
  const char* what;
  std::vector<uint8_t> vsa;  // value of the type-26 attribute
  std::vector<std::string> names;
  std::vector<std::string> displays;
};

// a is taken by copy and returned extended, so calls can nest, as in Cat(Cat(...), ...).
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The attributes the datagram checks look for are noted as the packet is
// built, wherever they stand, and only as the standard's own: a vendor's
// sub-attributes with the same numbers are not them.
TEST_F(DecoderTest, CarriesNotesProxyStateEAPMessageAndMessageAuthenticator) {
  // Sub-types 33, 79 and 80 of vendor 9 reuse the standard numbers the checks look for. They sit
  // inside a vendor block, so they must set no flag.
  const std::vector<uint8_t> vendor_33_79_80 = Cat(Be32(9), {33, 3, 'x', 79, 3, 'y', 80, 3, 'z'});
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint8_t carries;
  } cases[] = {
      {"none", WireBuilder(1).String(1, "bob").U32(5, 3).Bytes(), 0},
      {"Proxy-State last", WireBuilder(2).U32(27, 60).Raw(33, {1, 2}).Bytes(), kCarriesProxyState},
      {"Message-Authenticator first", WireBuilder(1).Raw(80, std::vector<uint8_t>(16, 0)).String(1, "a").Bytes(),
       kCarriesMessageAuthenticator},
      {"all three, twice",
       WireBuilder(11).Raw(79, {1}).Raw(33, {2}).Raw(80, std::vector<uint8_t>(16, 0)).Raw(33, {3}).Raw(79, {4}).Bytes(),
       kCarriesProxyState | kCarriesEAPMessage | kCarriesMessageAuthenticator},
      {"a vendor's numbers", WireBuilder(1).Raw(26, vendor_33_79_80).Bytes(), 0},
      {"an empty Proxy-State", WireBuilder(2).Raw(33, {}).Bytes(), kCarriesProxyState},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = Decode(c.bytes);
    ASSERT_TRUE(r) << r.error().Message();
    // Carries is a bitmask. Any occurrence sets its flag, and repeats change nothing. An empty
    // Proxy-State still counts.
    EXPECT_EQ((*r)->Carries(), c.carries);
  }
}

TEST_F(DecoderTest, VendorSubAttributeLayouts) {
  // When a sub-attribute is bad, decoding keeps the ones before it and stops there. When the first
  // is bad, the block yields none. With {1, 3, 'a', 1, 9, 'b'} the second claims 9 octets where 3
  // remain, so only "a" stays. A two-octet length counts the type and its own two octets: {8, 0,
  // 5, 'x', 'y'} carries "xy". With no length field, the value is the rest.
  const VendorCase cases[] = {
      {"unknown vendor", Cat(Be32(12345), {7, 4, 0xab, 0xcd}), {"Vendor-12345-Attr-7"}, {"0xabcd"}},
      {"first sub-attribute declares length 1", Cat(Be32(9), {1, 1, 'a', 'b'}), {}, {}},
      {"second sub-attribute overruns", Cat(Be32(9), {1, 3, 'a', 1, 9, 'b'}), {"Cisco-AVPair"}, {"a"}},
      {"trailing octet after a good sub-attribute", Cat(Be32(9), {1, 3, 'a', 1}), {"Cisco-AVPair"}, {"a"}},
      {"empty payload", Cat(Be32(9), {1, 2}), {"Cisco-AVPair"}, {""}},
      {"tags are not looked for in sub-attributes",
       Cat(Be32(9), {2, 4, 0x05, 'x'}),
       {"Cisco-Tagged-Looking"},
       {"\x05x"}},
      {"two-octet type", Cat(Be32(4000), {0x00, 0x03, 5, 'h', 'i'}), {"Wide-Name"}, {"hi"}},
      {"no length field takes the rest", Cat(Be32(4001), {7, 'a', 'b', 'c'}), {"NoLen-Attr-7"}, {"0x616263"}},
      {"two-octet length",
       Cat(Be32(4002), {8, 0, 5, 'x', 'y', 8, 0, 4, 'z'}),
       {"LongLen-Attr-8", "LongLen-Attr-8"},
       {"0x7879", "0x7a"}},
      {"negative width yields nothing", Cat(Be32(4003), {0, 0, 0, 0, 0, 0}), {}, {}},
      {"huge widths yield nothing", Cat(Be32(4004), {1, 4, 'a', 'b'}), {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // "before" and "after" show that a bad vendor block never breaks the framing of its
    // neighbours.
    auto r = Decode(WireBuilder(1).String(1, "before").Raw(26, c.vsa).String(1, "after").Bytes());
    ASSERT_TRUE(r) << r.error().Message();
    auto attrs = (*r)->Attributes();
    // Only the expected sub-attributes plus the two neighbours may appear, so a bad sub-attribute
    // never fails the whole decode.
    ASSERT_EQ(attrs.size(), c.names.size() + 2);
    EXPECT_EQ(attrs.front().StringValue(), "before");
    EXPECT_EQ(attrs.back().StringValue(), "after");
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(attrs[i + 1].Name(), c.names[i]);
      EXPECT_EQ(attrs[i + 1].StringValue(), c.displays[i]);
      EXPECT_EQ(attrs[i + 1].Type(), 26);
      // Sub-attributes are never tagged, even where the definition says has_tag: {0x05, 'x'}
      // displays both octets.
      EXPECT_FALSE(attrs[i + 1].Tagged());
    }
  }
}

// Vendor id 0 is no vendor, and type fields wider than one octet are read whole.
TEST_F(DecoderTest, VendorIdZeroAndWideTypeFields) {
  struct Case {
    const char* what;
    std::vector<uint8_t> vsa;  // value of the type-26 attribute, placed before a real User-Name
    const char* name;
    uint32_t vendor_id;
    uint32_t vendor_type;
    AttrType type;
    const char* display;
  } cases[] = {
      {"vendor 0 does not pose as User-Name", Cat(Be32(0), {1, 6, 'f', 'a', 'k', 'e'}), "Vendor-0-Attr-1", 0, 1,
       AttrType::Octets, "0x66616b65"},
      {"vendor 0 sub-type of no standard attribute", Cat(Be32(0), {250, 3, 'z'}), "Vendor-0-Attr-250", 0, 250,
       AttrType::Octets, "0x7a"},
      {"two-octet type above 255", Cat(Be32(4000), {0x12, 0x34, 5, 'f', 'a'}), "Wide-Far-Name", 4000, 0x1234,
       AttrType::String, "fa"},
      {"two-octet type without a definition", Cat(Be32(4000), {0x01, 0x03, 4, 'h'}), "Wide-Attr-259", 4000, 259,
       AttrType::Octets, "0x68"},
      {"four-octet type", Cat(Be32(429), {0, 0, 0, 0x66, '5', '5', '5'}), "Usr-Last-Number-Dialed-Out", 429, 0x66,
       AttrType::String, "555"},
      {"four-octet type with a named value", Cat(Be32(429), {0, 0, 0x98, 0x23, 0, 0, 0, 0x0b}), "Usr-Connect-Speed",
       429, 0x9823, AttrType::Integer, "56000"},
      {"four-octet type, every bit set", Cat(Be32(429), {0xff, 0xff, 0xff, 0xff, 'x'}), "Usr-Top-Of-Field", 429,
       0xffffffffu, AttrType::String, "x"},
      {"four-octet type without a definition", Cat(Be32(429), {0, 1, 0x23, 0x45, 0xab}), "Usr-Attr-74565", 429, 74565,
       AttrType::Octets, "0xab"},
  };
  // Wide type fields are read whole: {0x01, 0x03} gives 259, and {0, 1, 0x23, 0x45} gives 0x12345,
  // which is 74565. Vendor 429 has no length field, so the value is the rest, and Connect-Speed
  // 0x0b shows as its value name "56000".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = Decode(WireBuilder(1).Raw(26, c.vsa).String(1, "real").Bytes());
    ASSERT_TRUE(r) << r.error().Message();
    auto attrs = (*r)->Attributes();
    ASSERT_EQ(attrs.size(), 2u);
    EXPECT_EQ(attrs[0].Name(), c.name);
    EXPECT_EQ(attrs[0].Type(), 26);
    EXPECT_EQ(attrs[0].VendorID(), c.vendor_id);
    EXPECT_EQ(attrs[0].VendorType(), c.vendor_type);
    EXPECT_EQ(attrs[0].DataType(), c.type);
    EXPECT_EQ(attrs[0].StringValue(), c.display);
    EXPECT_EQ(attrs[1].Name(), "User-Name");
    // The vendor-0 sub-type 1 must not be taken for the standard User-Name, so lookup by name
    // returns "real", not "fake".
    EXPECT_EQ((*r)->GetString("User-Name"), "real");
  }
}

// The USR dictionary FreeRADIUS ships numbers its attributes in the whole
// four-octet type field; with it, USR sub-attributes get their names.
TEST(DecoderDictionaryTest, FreeRadiusUsrDictionary) {
  const char* path = "/usr/share/freeradius/dictionary.usr";
  // The test is skipped, not failed, on hosts where the file is not readable.
  if (::access(path, R_OK) != 0) GTEST_SKIP() << "FreeRADIUS dictionaries are not installed (" << path << ")";
  Dictionary d;
  ASSERT_TRUE(d.ParseFile(path));
  struct Case {
    uint32_t type;
    std::vector<uint8_t> value;
    const char* name_ends;
    const char* display;
  } cases[] = {
      {0x0066, {'5', '5', '5'}, "Last-Number-Dialed-Out", "555"},
      {0xf001, {0, 0, 0, 7}, "Request-Type", "Access-Password-Change"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name_ends);
    const DictAttr* def = d.LookupAttr(429, c.type);
    ASSERT_NE(def, nullptr);
    // Only the ending is compared, because the name's prefix comes from the file being read.
    EXPECT_TRUE(def->Name.ends_with(c.name_ends)) << def->Name;
    // The vendor id, then the four-octet type, then the value with no length field.
    auto r = Decoder(d).Decode(WireBuilder(4).Raw(26, Cat(Cat(Be32(429), Be32(c.type)), c.value)).Bytes());
    ASSERT_TRUE(r) << r.error().Message();
    ASSERT_EQ((*r)->Attributes().size(), 1u);
    EXPECT_EQ((*r)->Attributes()[0].Name(), def->Name);
    EXPECT_EQ((*r)->Attributes()[0].VendorType(), c.type);
    EXPECT_EQ((*r)->Attributes()[0].StringValue(), c.display);
  }
}

// The same datagram decoded under three dictionaries. The value name needs a VALUE line. Without
// any definition the fallback name and a four-octet hex display are used.
TEST(DecoderDictionaryTest, AcctStatusTypeByDictionary) {
  Dictionary empty;
  auto builtin = LoadEmbeddedDictionaries();
  auto plain = DictFrom("ATTRIBUTE Acct-Status-Type 40 uint32\n");
  struct Case {
    const char* what;
    const Dictionary* dict;
    const char* name;
    const char* display;
  } cases[] = {
      {"built-in", builtin.get(), "Acct-Status-Type", "Start"},
      {"no value names", plain.get(), "Acct-Status-Type", "1"},
      {"empty dictionary", &empty, "Attr-40", "0x00000001"},
  };
  const auto bytes = WireBuilder(4).U32(40, 1).Bytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = Decoder(*c.dict).Decode(bytes);
    ASSERT_TRUE(r);
    const AVP& a = (*r)->Attributes()[0];
    EXPECT_EQ(a.Name(), c.name);
    EXPECT_EQ(a.StringValue(), c.display);
  }
}

TEST(DecoderDictionaryTest, EmptyDictionaryNamesVendorsByNumber) {
  Dictionary empty;
  // The second type-26 attribute has two octets, too few for a vendor id, so it stays an ordinary
  // attribute named by number.
  auto r = Decoder(empty).Decode(WireBuilder(1).VendorString(9, 1, "x").Raw(26, {0, 0}).Bytes());
  ASSERT_TRUE(r);
  auto attrs = (*r)->Attributes();
  ASSERT_EQ(attrs.size(), 2u);
  EXPECT_EQ(attrs[0].Name(), "Vendor-9-Attr-1");
  EXPECT_EQ(attrs[0].StringValue(), "0x78");
  EXPECT_EQ(attrs[1].Name(), "Attr-26");
}

// Listed codes map to their names, and others become "Unknown-N". PacketCodeFromName reverses only
// the exact listed names.
TEST(PacketCodeTest, Names) {
  struct Case {
    PacketCode code;
    const char* name;
  } cases[] = {
      {1, "Access-Request"},
      {2, "Access-Accept"},
      {3, "Access-Reject"},
      {4, "Accounting-Request"},
      {5, "Accounting-Response"},
      {11, "Access-Challenge"},
      {12, "Status-Server"},
      {13, "Status-Client"},
      {40, "Disconnect-Request"},
      {41, "Disconnect-ACK"},
      {42, "Disconnect-NAK"},
      {43, "CoA-Request"},
      {44, "CoA-ACK"},
      {45, "CoA-NAK"},
      {0, "Unknown-0"},
      {7, "Unknown-7"},
      {99, "Unknown-99"},
      {255, "Unknown-255"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PacketCodeString(c.code), c.name);
    auto back = PacketCodeFromName(c.name);
    // Unknown-N names are not parsed back, even though they carry the number.
    if (std::string_view(c.name).starts_with("Unknown-")) {
      EXPECT_FALSE(back) << c.name;
    } else {
      ASSERT_TRUE(back) << c.name;
      EXPECT_EQ(*back, c.code);
    }
  }
  // Matching is case-sensitive, and an empty name finds nothing.
  EXPECT_FALSE(PacketCodeFromName("access-request"));
  EXPECT_FALSE(PacketCodeFromName("ACCESS-REQUEST"));
  EXPECT_FALSE(PacketCodeFromName(""));
}

// Get returns the first attribute whose name matches exactly, case included. No match gives null
// from Get and an empty string from GetString.
TEST_F(DecoderTest, GetFindsTheFirstByExactName) {
  auto r = Decode(WireBuilder(1).String(1, "first").U32(5, 1).String(1, "second").Bytes());
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)->GetString("User-Name"), "first");
  EXPECT_EQ((*r)->Get("User-Name"), &(*r)->Attributes()[0]);
  EXPECT_EQ((*r)->GetString("user-name"), "");
  EXPECT_EQ((*r)->Get("user-name"), nullptr);
  EXPECT_EQ((*r)->GetString("Reply-Message"), "");
}

TEST_F(DecoderTest, PacketOutlivesTheCallersBuffer) {
  auto bytes = WireBuilder(1).String(1, "bob").VendorString(9, 1, "k=v").Bytes();
  auto r = Decode(bytes);
  ASSERT_TRUE(r);
  // Zeroing the caller's buffer after decoding leaves the values and Raw intact, so the packet
  // holds its own copy of the octets.
  std::fill(bytes.begin(), bytes.end(), 0);
  EXPECT_EQ((*r)->GetString("User-Name"), "bob");
  EXPECT_EQ((*r)->GetString("Cisco-AVPair"), "k=v");
  EXPECT_EQ((*r)->Raw()[0], 1);
}

}  // namespace
}  // namespace vexlon::radius
