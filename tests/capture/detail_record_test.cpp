// Records of FreeRADIUS detail files made into packets, with the built-in
// dictionaries (plus a few types they do not use).
#include "capture/detail_record.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "radius/embedded.hpp"
#include "support/scoped_time_zone.hpp"

namespace vexlon::capture {
namespace {

using testing::ScopedTimeZone;

using radius::AttrType;

// Every test shares one dictionary, loaded once per suite and extended with three attributes so
// that Short, Signed and Integer64 values are covered. release() takes it from its owner, and
// TearDownTestSuite deletes it.
class DetailRecordTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dict = radius::LoadEmbeddedDictionaries().release();
    // Types the built-in files do not use for standard attributes.
    dict->AddAttr({"Test-Short", 241, AttrType::Short, 0, {}});
    dict->AddValue({"Test-Short", "Low", 7});
    dict->AddAttr({"Test-Signed", 242, AttrType::Signed, 0, {}});
    dict->AddAttr({"Test-Int64", 243, AttrType::Integer64, 0, {}});
  }
  static void TearDownTestSuite() {
    delete dict;
    dict = nullptr;
  }

  // A missing packet is recorded as a failure, but an empty PacketRef is still returned, so
  // callers stop at their own ASSERT_TRUE(p) instead of dereferencing nothing.
  static radius::PacketRef Parse(const std::vector<std::string_view>& lines,
                                 const util::Timestamp& time = util::Timestamp()) {
    auto packet = ParseDetailRecord(lines, time, *dict);
    EXPECT_TRUE(packet.has_value());
    return packet ? *packet : radius::PacketRef();
  }

  static radius::Dictionary* dict;
  // Each test runs in UTC unless it sets another zone, so dates shown as text are stable.
  ScopedTimeZone utc_{"UTC"};
};

radius::Dictionary* DetailRecordTest::dict = nullptr;

// An empty list has no record to make a packet from, so nothing comes back.
TEST_F(DetailRecordTest, EmptyListGivesNoPacket) {
  EXPECT_FALSE(ParseDetailRecord({}, util::Timestamp(), *dict).has_value());
}

TEST_F(DetailRecordTest, PacketBasicsComeFromTheRecord) {
  // The value is 1709647389 seconds in nanoseconds. With no Timestamp line this header time
  // becomes the packet's time. Fields a detail record never carries stay zero: code, identifier,
  // length, raw bytes and authenticator.
  util::Timestamp header = util::Timestamp::UTC(1709647389LL * 1000000000);
  auto p = Parse({"\tUser-Name = \"bob\""}, header);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Code(), 0);
  EXPECT_EQ(p->Identifier(), 0);
  EXPECT_EQ(p->Length(), 0);
  EXPECT_TRUE(p->Raw().empty());
  for (uint8_t b : p->Authenticator()) EXPECT_EQ(b, 0);
  EXPECT_EQ(p->Time(), header);
  EXPECT_FALSE(p->SrcIP().has_value());
  EXPECT_FALSE(p->DstIP().has_value());
  EXPECT_EQ(p->SrcPort(), 0);
  EXPECT_EQ(p->DstPort(), 0);
  ASSERT_EQ(p->Attributes().size(), 1u);
}

// One attribute line each: how it is named, typed, valued and shown.
TEST_F(DetailRecordTest, AttributeLinesAreTypedThroughTheDictionary) {
  // display is what StringValue shows, string_val is what StringVal holds, and integer is what
  // IntegerVal gives. StringVal is empty where the text was turned into a typed value:
  // Acct-Status-Type = 7 gives 7 and shows "7".
  struct Case {
    const char* line;
    const char* name;
    AttrType type;
    const char* display;
    const char* string_val;
    uint32_t integer;
  };
  // Quotes come off once, doubled ones too, and an " = " inside them stays in the value.
  // Backslashes are left as written. Value names match in any case and show in the dictionary's
  // spelling. A number outside the type's range, such as 4294967296 for 32 bits, 300 for a byte,
  // or -1 for an unsigned type, keeps its text and gives 0. Unknown names are strings. A date with
  // a zone other than UTC stays text.
  const Case cases[] = {
      {"\tUser-Name = \"user1\"", "User-Name", AttrType::String, "user1", "user1", 0},
      {"User-Name=bob", "User-Name", AttrType::String, "bob", "bob", 0},
      {"\tUser-Name = \"\"quoted\"\"", "User-Name", AttrType::String, "quoted", "quoted", 0},
      {"\tUser-Name = \"a = b\"", "User-Name", AttrType::String, "a = b", "a = b", 0},
      {"\tUser-Name = \"a\\tb\"", "User-Name", AttrType::String, "a\\tb", "a\\tb", 0},
      {"\tUser-Name = ", "User-Name", AttrType::String, "", "", 0},
      {"\tAcct-Status-Type = Start", "Acct-Status-Type", AttrType::Uint32, "Start", "Start", 1},
      {"\tAcct-Status-Type = interim-update", "Acct-Status-Type", AttrType::Uint32, "Interim-Update", "Interim-Update",
       3},
      {"\tAcct-Status-Type = 7", "Acct-Status-Type", AttrType::Uint32, "7", "", 7},
      // A value name or number this dictionary cannot read keeps its text.
      {"\tAcct-Status-Type = Bogus", "Acct-Status-Type", AttrType::Uint32, "Bogus", "Bogus", 0},
      {"\tFramed-Protocol = GPRS-PDP-Context", "Framed-Protocol", AttrType::Uint32, "GPRS-PDP-Context",
       "GPRS-PDP-Context", 0},
      {"\tFramed-Protocol = PPP", "Framed-Protocol", AttrType::Uint32, "PPP", "PPP", 1},
      {"\tAcct-Session-Time = 4294967295", "Acct-Session-Time", AttrType::Uint32, "4294967295", "", 4294967295u},
      {"\tAcct-Session-Time = 4294967296", "Acct-Session-Time", AttrType::Uint32, "4294967296", "4294967296", 0},
      {"\tAcct-Session-Time = -1", "Acct-Session-Time", AttrType::Uint32, "-1", "-1", 0},
      {"\tFramed-IP-Address = 10.1.2.3", "Framed-IP-Address", AttrType::IPAddr, "10.1.2.3", "", 0},
      {"\tNAS-IPv6-Address = 2001:DB8::1", "NAS-IPv6-Address", AttrType::IPv6Addr, "2001:db8::1", "", 0},
      {"\tNAS-IPv6-Address = 10.0.0.1", "NAS-IPv6-Address", AttrType::IPv6Addr, "10.0.0.1", "", 0},
      {"\tX-Made-Up = hello there", "X-Made-Up", AttrType::String, "hello there", "hello there", 0},
      // Types shown from wire bytes keep the text, or are converted back where
      // the text says exactly what the value is.
      {"\tClass = 0x706c616e2d676f6c64", "Class", AttrType::Octets, "0x706c616e2d676f6c64", "", 0},
      {"\tClass = 0xABcd", "Class", AttrType::Octets, "0xabcd", "", 0},
      {"\tClass = plan-gold", "Class", AttrType::Octets, "plan-gold", "plan-gold", 0},
      {"\tClass = 0x", "Class", AttrType::Octets, "0x", "0x", 0},
      {"\tClass = 0x123", "Class", AttrType::Octets, "0x123", "0x123", 0},
      {"\tClass = 0x12zz", "Class", AttrType::Octets, "0x12zz", "0x12zz", 0},
      {"\tEvent-Timestamp = \"Dec 15 2026 02:07:45 UTC\"", "Event-Timestamp", AttrType::Date, "2026-12-15T02:07:45Z",
       "", 0},
      {"\tEvent-Timestamp = 1709647389", "Event-Timestamp", AttrType::Date, "2024-03-05T14:03:09Z", "", 0},
      {"\tEvent-Timestamp = \"Dec 15 2026 02:07:45 JST\"", "Event-Timestamp", AttrType::Date,
       "Dec 15 2026 02:07:45 JST", "Dec 15 2026 02:07:45 JST", 0},
      {"\tFramed-IPv6-Prefix = 2001:db8::/64", "Framed-IPv6-Prefix", AttrType::IPv6Prefix, "2001:db8::/64",
       "2001:db8::/64", 0},
      {"\tFramed-Interface-Id = 0000:0000:0000:0001", "Framed-Interface-Id", AttrType::IfID, "0000:0000:0000:0001",
       "0000:0000:0000:0001", 0},
      {"\t3GPP-RAT-Type = UTRAN", "3GPP-RAT-Type", AttrType::Byte, "UTRAN", "UTRAN", 1},
      {"\t3GPP-RAT-Type = wlan", "3GPP-RAT-Type", AttrType::Byte, "WLAN", "WLAN", 3},
      {"\t3GPP-RAT-Type = 6", "3GPP-RAT-Type", AttrType::Byte, "6", "6", 6},
      {"\t3GPP-RAT-Type = 300", "3GPP-RAT-Type", AttrType::Byte, "300", "300", 0},
      {"\tTest-Short = Low", "Test-Short", AttrType::Short, "Low", "Low", 7},
      {"\tTest-Short = 65535", "Test-Short", AttrType::Short, "65535", "65535", 65535},
      {"\tTest-Signed = -5", "Test-Signed", AttrType::Signed, "-5", "-5", 0xfffffffbu},
      {"\tTest-Int64 = 12345678901234", "Test-Int64", AttrType::Integer64, "12345678901234", "12345678901234", 0},
  };
  // Each line is parsed as a record of its own; every value is marked as read from text and none
  // is tagged. Hex for octets is converted only when it has whole pairs of hex digits: 0xABcd
  // gives two bytes shown in lower case, while 0x, 0x123 and 0x12zz stay text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto p = Parse({c.line});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->Attributes().size(), 1u);
    const radius::AVP& a = p->Attributes()[0];
    EXPECT_EQ(a.Name(), c.name);
    EXPECT_EQ(a.DataType(), c.type);
    EXPECT_EQ(a.StringValue(), c.display);
    EXPECT_EQ(a.StringVal(), c.string_val);
    EXPECT_EQ(a.IntegerVal(), c.integer);
    EXPECT_TRUE(a.FromText());
    EXPECT_FALSE(a.Tagged());
  }
}

// "Name:tag", FreeRADIUS's form of a tagged attribute, is that attribute with
// that tag; anything else after a colon stays part of the name.
TEST_F(DetailRecordTest, TaggedAttributes) {
  // Tags run from 0 to 31 and may have leading zeros, so :07 is 7. With :32, :100, an empty tag,
  // letters or an empty name, the whole text is kept as an unknown, string-typed name. A tag is
  // split off even from a name the dictionary lacks, and VLAN reads as 13 with or without a tag.
  struct Case {
    const char* line;
    const char* name;
    std::optional<uint8_t> tag;
    AttrType type;
    const char* display;
    uint32_t integer;
  };
  const Case cases[] = {
      {"\tTunnel-Type:1 = VLAN", "Tunnel-Type", 1, AttrType::Uint32, "VLAN", 13},
      {"\tTunnel-Medium-Type:2 = IEEE-802", "Tunnel-Medium-Type", 2, AttrType::Uint32, "IEEE-802", 6},
      {"\tTunnel-Private-Group-Id:31 = \"100\"", "Tunnel-Private-Group-Id", 31, AttrType::String, "100", 0},
      {"\tTunnel-Type:0 = VLAN", "Tunnel-Type", 0, AttrType::Uint32, "VLAN", 13},
      {"\tTunnel-Type:07 = 13", "Tunnel-Type", 7, AttrType::Uint32, "13", 13},
      {"\tX-Made-Up:4 = x", "X-Made-Up", 4, AttrType::String, "x", 0},
      {"\tTunnel-Type:32 = VLAN", "Tunnel-Type:32", std::nullopt, AttrType::String, "VLAN", 0},
      {"\tTunnel-Type:100 = VLAN", "Tunnel-Type:100", std::nullopt, AttrType::String, "VLAN", 0},
      {"\tTunnel-Type: = VLAN", "Tunnel-Type:", std::nullopt, AttrType::String, "VLAN", 0},
      {"\tTunnel-Type:x = VLAN", "Tunnel-Type:x", std::nullopt, AttrType::String, "VLAN", 0},
      {"\t:3 = x", ":3", std::nullopt, AttrType::String, "x", 0},
      {"\tTunnel-Type = VLAN", "Tunnel-Type", std::nullopt, AttrType::Uint32, "VLAN", 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto p = Parse({c.line});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->Attributes().size(), 1u);
    const radius::AVP& a = p->Attributes()[0];
    EXPECT_EQ(a.Name(), c.name);
    EXPECT_EQ(a.Tag(), c.tag);
    EXPECT_EQ(a.DataType(), c.type);
    EXPECT_EQ(a.StringValue(), c.display);
    EXPECT_EQ(a.IntegerVal(), c.integer);
  }
}

// Several lines in one record, each read through its typed accessor. 1797300465 is the Unix time
// of the same instant written as Dec 15 2026 02:07:45 UTC.
TEST_F(DetailRecordTest, TypedValuesAreReadable) {
  auto p = Parse({"\tFramed-IP-Address = 10.1.2.3", "\tNAS-IPv6-Address = 2001:db8::1", "\tClass = 0x706c616e",
                  "\tEvent-Timestamp = \"Dec 15 2026 02:07:45 UTC\"", "\tFramed-IP-Address = 10.1.2",
                  "\tEvent-Timestamp = whenever"});
  ASSERT_TRUE(p);
  auto attrs = p->Attributes();
  ASSERT_EQ(attrs.size(), 6u);
  EXPECT_EQ(attrs[0].IPAddrVal(), util::IPAddr::Parse("10.1.2.3"));
  EXPECT_EQ(attrs[1].IPv6AddrVal(), util::IPAddr::Parse("2001:db8::1"));
  EXPECT_EQ(std::string(attrs[2].RawValue().begin(), attrs[2].RawValue().end()), "plan");
  EXPECT_EQ(attrs[3].DateVal().UnixSeconds(), 1797300465);
  // Not an address: no address value, and the text it was written as is shown.
  EXPECT_FALSE(attrs[4].IPAddrVal().has_value());
  EXPECT_EQ(attrs[4].StringValue(), "10.1.2");
  // A date that cannot be read gives a zero time, while its text is kept for display.
  EXPECT_TRUE(attrs[5].DateVal().IsZero());
  EXPECT_EQ(attrs[5].StringValue(), "whenever");
}

// Attribute numbers and vendor fields come from the dictionary entry the name finds; an unknown
// name gets type 0 and no vendor.
TEST_F(DetailRecordTest, NumbersAndNamesComeFromTheDefinition) {
  auto p = Parse(
      {"\tUser-Name = \"bob\"", "\tuser-name = \"eve\"", "\tCisco-AVPair = \"shell:priv-lvl=15\"", "\tX-Made-Up = 1"});
  ASSERT_TRUE(p);
  auto attrs = p->Attributes();
  ASSERT_EQ(attrs.size(), 4u);
  // user-name below resolves to the same number 1 and string type, so lookup by name does not
  // depend on case.
  const radius::DictAttr* user = dict->LookupAttrByName("User-Name");
  ASSERT_NE(user, nullptr);
  // The dictionary's spelling points at the dictionary's name; another
  // spelling is kept as written.
  EXPECT_EQ(attrs[0].NameHandle(), user->name_ref);
  EXPECT_EQ(attrs[0].Type(), 1);
  EXPECT_EQ(attrs[1].Name(), "user-name");
  EXPECT_NE(attrs[1].NameHandle(), user->name_ref);
  EXPECT_EQ(attrs[1].Type(), 1);
  EXPECT_EQ(attrs[1].DataType(), AttrType::String);
  // A vendor's attribute has the shape the wire gives it.
  EXPECT_EQ(attrs[2].Name(), "Cisco-AVPair");
  EXPECT_EQ(attrs[2].Type(), 26);
  EXPECT_EQ(attrs[2].VendorID(), 9u);
  EXPECT_EQ(attrs[2].VendorType(), 1u);
  EXPECT_EQ(attrs[2].StringValue(), "shell:priv-lvl=15");
  EXPECT_EQ(attrs[3].Type(), 0);
  EXPECT_EQ(attrs[3].VendorID(), 0u);
  // Get returns a pointer into the packet's own attribute list, here to the first entry.
  EXPECT_EQ(p->Get("User-Name"), &attrs[0]);
}

// Lines that name packet fields fill in the code, addresses, ports and time, and are not kept as
// attributes. The destination address may be IPv6 while the source is IPv4.
TEST_F(DetailRecordTest, SpecialKeysSetThePacketNotAttributes) {
  auto p = Parse({
      "\tPacket-Type = Accounting-Request",
      "\tPacket-Src-IP-Address = 192.0.2.10",
      "\tPacket-Dst-IP-Address = 2001:db8::2",
      "\tPacket-Src-Port = 1645",
      "\tPacket-Dst-Port = 1813",
      "\tTimestamp = 1709647389",
      "\tUser-Name = \"bob\"",
  });
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Code(), radius::code::kAccountingRequest);
  EXPECT_EQ(p->SrcIP(), util::IPAddr::Parse("192.0.2.10"));
  EXPECT_EQ(p->DstIP(), util::IPAddr::Parse("2001:db8::2"));
  EXPECT_EQ(p->SrcPort(), 1645);
  EXPECT_EQ(p->DstPort(), 1813);
  EXPECT_EQ(p->Time().UnixSeconds(), 1709647389);
  ASSERT_EQ(p->Attributes().size(), 1u);
  EXPECT_EQ(p->Attributes()[0].Name(), "User-Name");
  EXPECT_EQ(p->Get("Packet-Type"), nullptr);
}

TEST_F(DetailRecordTest, UnreadableSpecialValuesFollowTheirRules) {
  // The header time is 1000 s, and it survives only if neither Timestamp line below is taken. A
  // later readable line overwrites an earlier one, and Client-IP-Address also sets the source
  // address. An unreadable destination address clears the one before it. A port that is not
  // 16-bit, or an unknown code, leaves the earlier value. The twenty-digit Timestamp is passed
  // over like "soon".
  util::Timestamp header = util::Timestamp::UTC(1000LL * 1000000000);
  auto p = Parse(
      {
          "\tPacket-Src-Port = 1645",
          "\tPacket-Src-Port = 70000",  // not 16-bit: unchanged
          "\tPacket-Dst-Port = x", "\tClient-IP-Address = 10.0.0.1", "\tPacket-Dst-IP-Address = 10.0.0.2",
          "\tPacket-Dst-IP-Address = nowhere",  // clears
          "\tTimestamp = soon",                 // ignored
          "\tTimestamp = 99999999999999999999", "\tPacket-Type = Accounting-Request",
          "\tPacket-Type = Bogus-Request",   // leaves the code
          "\tpacket-type = Access-Request",  // not a special key: an attribute
      },
      header);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->SrcPort(), 1645);
  EXPECT_EQ(p->DstPort(), 0);
  EXPECT_EQ(p->SrcIP(), util::IPAddr::Parse("10.0.0.1"));
  EXPECT_FALSE(p->DstIP().has_value());
  EXPECT_EQ(p->Time(), header);
  EXPECT_EQ(p->Code(), radius::code::kAccountingRequest);
  ASSERT_EQ(p->Attributes().size(), 1u);
  EXPECT_EQ(p->Attributes()[0].Name(), "packet-type");
}

// A Timestamp line gives the packet time in the local zone. 1709647389 is 2024-03-05 14:03:09 UTC,
// so the winter offset of 3600 s shows it as 15:03:09+01:00.
TEST_F(DetailRecordTest, TimestampLineGivesALocalTime) {
  ScopedTimeZone berlin("Europe/Berlin");
  auto p = Parse({"\tTimestamp = 1709647389"}, util::Timestamp::UTC(0));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Time().UnixSeconds(), 1709647389);
  EXPECT_EQ(p->Time().UTCOffset(), 3600);
  EXPECT_EQ(p->Time().RFC3339(), "2024-03-05T15:03:09+01:00");

  // One parser across the change to summer time (2024-03-31 01:00 UTC) and back.
  DetailRecordParser parser(*dict);
  struct Case {
    const char* line;
    const char* local;
    const char* zone;
  };
  const Case cases[] = {
      {"Timestamp = 1711846799", "2024-03-31T01:59:59+01:00", "CET"},
      {"Timestamp = 1711846800", "2024-03-31T03:00:00+02:00", "CEST"},
      {"Timestamp = 1711846801", "2024-03-31T03:00:01+02:00", "CEST"},
      {"Timestamp = 1711846799", "2024-03-31T01:59:59+01:00", "CET"},
      {"Timestamp = 1729990800", "2024-10-27T02:00:00+01:00", "CET"},
      {"Timestamp = 1729990799", "2024-10-27T02:59:59+02:00", "CEST"},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> lines = {c.line};
    auto q = parser.Parse(lines, util::Timestamp());
    ASSERT_TRUE(q);
    EXPECT_EQ((*q)->Time().RFC3339(), c.local) << c.line;
    EXPECT_EQ((*q)->Time().Zone(), c.zone) << c.line;
  }
}

// FreeRADIUS writes no Packet-Type into accounting detail files.
TEST_F(DetailRecordTest, PacketCodeWithoutPacketTypeLine) {
  // With no Packet-Type line, an Acct-Status-Type attribute, with its name in any case, makes the
  // packet an Accounting-Request. A Packet-Type line overrides it whether it comes first or last.
  // With neither, the code is 0.
  struct Case {
    std::vector<std::string_view> lines;
    radius::PacketCode code;
  };
  const Case cases[] = {
      {{"\tUser-Name = \"bob\"", "\tAcct-Status-Type = Start"}, radius::code::kAccountingRequest},
      {{"\tacct-status-type = 2"}, radius::code::kAccountingRequest},
      {{"\tAcct-Status-Type = Start", "\tPacket-Type = Access-Request"}, radius::code::kAccessRequest},
      {{"\tPacket-Type = CoA-Request", "\tAcct-Status-Type = Start"}, radius::code::kCoARequest},
      // A Packet-Type line decides even when its name is not known.
      {{"\tPacket-Type = 250", "\tAcct-Status-Type = Start"}, 0},
      {{"\tUser-Name = \"bob\"", "\tNAS-IP-Address = 10.0.0.1"}, 0},
  };
  for (const auto& c : cases) {
    auto p = Parse(c.lines);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Code(), c.code) << c.lines[0];
  }
}

// Empty and blank lines are dropped without ending the record. So are lines with no "=", such as
// the one missing it between name and value, and the 100000-character line. The 70000-character
// value is cut short.
TEST_F(DetailRecordTest, MalformedLinesAreSkipped) {
  const std::string binary("\x00\x01\xff\x7f=\x80", 6);
  const std::string enormous(100000, 'x');
  const std::string enormous_value = "User-Name = " + std::string(70000, 'v');
  auto p = Parse({"", "   \t ", "no equals sign here", "\tUser-Name \"bob\"", "\x01\x02\x03", binary, enormous,
                  enormous_value, "\tNAS-Port = 7"});
  ASSERT_TRUE(p);
  auto attrs = p->Attributes();
  // The binary line has an "=", so it is an attribute named by its bytes.
  ASSERT_EQ(attrs.size(), 3u);
  EXPECT_EQ(attrs[0].Name(), std::string_view("\x00\x01\xff\x7f", 4));
  EXPECT_EQ(attrs[0].StringValue(), "\x80");
  EXPECT_EQ(attrs[1].Name(), "User-Name");
  EXPECT_EQ(attrs[1].StringValue().size(), 0xffffu);  // what a packet can hold of one value
  EXPECT_EQ(attrs[2].Name(), "NAS-Port");
  EXPECT_EQ(attrs[2].IntegerVal(), 7u);

  // Unlike an empty list, a record of nothing but junk gives a packet, one with no attributes.
  auto only_junk = Parse({"junk", "more junk"});
  ASSERT_TRUE(only_junk);
  EXPECT_TRUE(only_junk->Attributes().empty());
}

// One parser is reused for three records. The code, source address, port and time from the first
// must not carry into the second. The second's time is its 5 s header, and its code comes from
// Acct-Status-Type.
TEST_F(DetailRecordTest, ParserKeepsNothingFromOneRecordToTheNext) {
  DetailRecordParser parser(*dict);
  const std::vector<std::string_view> first = {"\tPacket-Type = Access-Request", "\tClient-IP-Address = 10.0.0.1",
                                               "\tPacket-Src-Port = 5", "\tTimestamp = 1709647389",
                                               "\tUser-Name = \"bob\""};
  const std::vector<std::string_view> second = {"\tNAS-Port = 1", "\tAcct-Status-Type = Stop"};
  auto a = parser.Parse(first, util::Timestamp());
  auto b = parser.Parse(second, util::Timestamp::UTC(5LL * 1000000000));
  auto c = parser.Parse(second, util::Timestamp());
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ((*a)->Code(), radius::code::kAccessRequest);
  EXPECT_EQ((*b)->Code(), radius::code::kAccountingRequest);
  EXPECT_FALSE((*b)->SrcIP().has_value());
  EXPECT_EQ((*b)->SrcPort(), 0);
  EXPECT_EQ((*b)->Time().UnixSeconds(), 5);
  ASSERT_EQ((*b)->Attributes().size(), 2u);
  EXPECT_EQ((*b)->Attributes()[0].Name(), "NAS-Port");
  EXPECT_EQ((*b)->Attributes()[0].IntegerVal(), 1u);
  EXPECT_EQ((*b)->Attributes()[1].Name(), "Acct-Status-Type");
  EXPECT_EQ((*b)->Attributes()[1].StringValue(), "Stop");
  // Remembered lookups give the same answers as fresh ones.
  ASSERT_EQ((*c)->Attributes().size(), 2u);
  EXPECT_EQ((*c)->Attributes()[0].Name(), "NAS-Port");
  EXPECT_EQ((*c)->Attributes()[1].IntegerVal(), 2u);
  EXPECT_EQ((*c)->Attributes()[1].StringValue(), "Stop");
  EXPECT_EQ((*a)->Attributes()[0].StringValue(), "bob");  // the first packet is untouched
}

}  // namespace
}  // namespace vexlon::capture
