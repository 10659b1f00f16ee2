/*
 * Tests the "detail" layout. Each record is a header line with the packet time, a tab-indented
 * Packet-Type line, one "Name = value" line per attribute in packet order, and a blank line.
 * Packets come from wire bytes via PacketFactory::Decode. When a test sets names, data types, text
 * values or tags directly, it builds the packet with radius::PacketBuilder instead. Render gives
 * the whole output of one packet.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "output/packets.hpp"
#include "radius/packet_builder.hpp"

namespace vexlon::output::testing {
namespace {

class DetailFormatterTest : public ::testing::Test {
 protected:
  PacketFactory packets_;
};

// Values are shown by type: strings are quoted, integers with a named value by name (1 becomes
// Start), other integers as numbers, and octets and unnamed vendor bytes as 0x hex. Vendor
// attributes get their vendor names.
TEST_F(DetailFormatterTest, WholeRecord) {
  auto p = packets_.Decode(WireBuilder(radius::code::kAccountingRequest, 5)
                               .String(1, "bob")
                               .IPv4(4, "192.168.1.1")
                               .U32(40, 1)
                               .U32(5, 7)
                               .Raw(25, {0xca, 0xfe})
                               .VendorString(kMikrotik, 8, "10M/10M")
                               .Vendor(kMikrotik, 6, {3}),
                           "10.0.0.1", 40000, "10.0.0.2", 1813);
  // The header line is DetailHeader of the packet time, followed by a newline.
  EXPECT_EQ(Render("detail", *p), p->Time().DetailHeader() +
                                      "\n"
                                      "\tPacket-Type = Accounting-Request\n"
                                      "\tUser-Name = \"bob\"\n"
                                      "\tNAS-IP-Address = 192.168.1.1\n"
                                      "\tAcct-Status-Type = Start\n"
                                      "\tNAS-Port = 7\n"
                                      "\tClass = 0xcafe\n"
                                      "\tMikrotik-Rate-Limit = \"10M/10M\"\n"
                                      "\tMikrotik-Wireless-Enc-Algo = 0x03\n"
                                      "\n");
}

// The fraction of a second is dropped, so 999999999 ns still prints :09. The offset moves the wall
// clock: 14:03:09 plus 19800 s (5h30) gives 19:33:09. The zone name is printed when given,
// otherwise +hhmm. The day is space-padded, as in "Mar  5".
TEST_F(DetailFormatterTest, HeaderTimeForms) {
  struct Case {
    int64_t nanos;
    int32_t offset;
    const char* zone;
    const char* header;
  };
  const Case cases[] = {
      {0, 0, "UTC", "Tue Mar  5 14:03:09 UTC 2024"},
      {999999999, 3600, "CET", "Tue Mar  5 15:03:09 CET 2024"},
      {0, 5 * 3600 + 1800, "", "Tue Mar  5 19:33:09 +0530 2024"},
      {0, -10 * 3600, "", "Tue Mar  5 04:03:09 -1000 2024"},
      {int64_t{10} * 24 * 3600 * 1000000000, 0, "UTC", "Fri Mar 15 14:03:09 UTC 2024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    // Adding ten days of nanoseconds in the last case moves the date to Fri Mar 15.
    auto p = PacketAt(MarchFifth(c.nanos, c.offset, c.zone), radius::code::kAccessRequest, "");
    EXPECT_EQ(Render("detail", *p), std::string(c.header) + "\n\tPacket-Type = Access-Request\n\n");
  }
}

TEST_F(DetailFormatterTest, StringValuesQuotedWithBackslashEscapes) {
  struct Case {
    std::string value;
    std::string shown;
  };
  const Case cases[] = {
      {"o\"neil", R"("o\"neil")"},
      {"back\\slash", R"("back\\slash")"},
      {"tab\there\r\n", R"("tab\there\r\n")"},
      {"\x1b[31m\x07", R"("\x1b[31m\a")"},
      {"\xC2\x85", R"("\u0085")"},
      {"J\xC3\xBCrgen \xE4\xBE\x8B", "\"J\xC3\xBCrgen \xE4\xBE\x8B\""},
      {"bad\xff", R"("bad\xff")"},
      {"", R"("")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The same value goes in as User-Name and Reply-Message. The search requires both lines,
    // adjacent and last in the record, with identical escaping.
    auto p = packets_.Decode(WireBuilder(radius::code::kAccessRequest).String(1, c.value).String(18, c.value));
    std::string out = Render("detail", *p);
    EXPECT_NE(out.find("\n\tUser-Name = " + c.shown + "\n\tReply-Message = " + c.shown + "\n\n"), std::string::npos)
        << out;
  }
}

TEST_F(DetailFormatterTest, OtherValuesAndNamesMadeVisible) {
  radius::PacketBuilder b;
  b.SetCode(radius::code::kAccessRequest);
  b.SetTimestamp(MarchFifth());
  b.BeginAttr(4, 0, 0);
  b.SetNameCopy("NAS-IP-Address");
  b.SetDataType(radius::AttrType::IPAddr);
  b.SetFromText();
  // An IPAddr attribute given text through SetFromText prints that text rather than quoting it,
  // with ESC and BEL escaped.
  b.SetString("1.2.3.4\x1b]0;t\x07");
  b.BeginAttr(0, 0, 0);
  // Attribute names are escaped like values, so CR in a name becomes \r.
  b.SetNameCopy("Bad\rName");
  b.SetRawValue(std::vector<uint8_t>{0});
  auto p = b.Build();
  EXPECT_EQ(Render("detail", *p),
            "Tue Mar  5 14:03:09 UTC 2024\n"
            "\tPacket-Type = Access-Request\n"
            "\tNAS-IP-Address = 1.2.3.4\\x1b]0;t\\a\n"
            "\tBad\\rName = 0x00\n"
            "\n");
}

// A tagged attribute is written "Name:tag = value", as FreeRADIUS writes it.
TEST_F(DetailFormatterTest, TaggedAttributesCarryTheirTag) {
  // Case order: label, tag (absent means untagged), data type, and the exact line expected.
  struct Case {
    const char* what;
    std::optional<uint8_t> tag;
    radius::AttrType type;
    const char* line;
  } cases[] = {
      {"tag 1", 1, radius::AttrType::Uint32, "\tTunnel-Type:1 = 13\n"},
      {"tag 31", 31, radius::AttrType::Uint32, "\tTunnel-Type:31 = 13\n"},
      {"tag 0 read from a record", 0, radius::AttrType::Uint32, "\tTunnel-Type:0 = 13\n"},
      {"tagged string", 2, radius::AttrType::String, "\tTunnel-Type:2 = \"13\"\n"},
      {"no tag", std::nullopt, radius::AttrType::Uint32, "\tTunnel-Type = 13\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    radius::PacketBuilder b;
    b.SetCode(radius::code::kAccessAccept);
    b.SetTimestamp(MarchFifth());
    b.BeginAttr(64, 0, 0);
    b.SetNameCopy("Tunnel-Type");
    b.SetDataType(c.type);
    if (c.type == radius::AttrType::String) {
      b.SetString("13");
    } else {
      b.SetInteger(13);
    }
    // SetTag is called only when a tag is given. Tag 0 is still printed, and only an absent tag
    // drops the ":tag" part.
    if (c.tag) b.SetTag(*c.tag);
    auto p = b.Build();
    EXPECT_EQ(Render("detail", *p),
              std::string("Tue Mar  5 14:03:09 UTC 2024\n\tPacket-Type = Access-Accept\n") + c.line + "\n");
  }
}

// Neither the source or destination addresses nor a Timestamp line appear in detail records.
TEST_F(DetailFormatterTest, NoAddressOrTimestampLines) {
  auto p =
      packets_.Decode(WireBuilder(radius::code::kAccessRequest).String(1, "bob"), "10.0.0.1", 1812, "10.0.0.2", 1812);
  std::string out = Render("detail", *p);
  EXPECT_EQ(out.find("10.0.0."), std::string::npos);
  EXPECT_EQ(out.find("Timestamp"), std::string::npos);
}

}  // namespace
}  // namespace vexlon::output::testing
