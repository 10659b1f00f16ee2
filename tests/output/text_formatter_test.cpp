/*
 * Checks the text format's layout. Each packet becomes a header line (clock, code name, user, NAS
 * address, then source and destination), one indented line per attribute in packet order, and an
 * empty line. Lines splits rendered output, and ColumnOf finds where text starts, counted in code
 * points. Together they let the tests check fixed column positions, padding that never truncates,
 * clocks shown in each packet's own zone, and escaping of control bytes from the network or from
 * parsed text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/packets.hpp"
#include "radius/packet_builder.hpp"
#include "util/text.hpp"

namespace vexlon::output::testing {
namespace {

// A final newline adds no empty element, but a trailing "\n\n" does: "a\n\n" gives {"a", ""}. This
// is how the empty line after each packet becomes visible.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// 1-based column, counted in code points, where needle first starts.
size_t ColumnOf(const std::string& line, const std::string& needle) {
  size_t at = line.find(needle);
  // Returns 0 when absent, which never matches an expected column because columns start at 1.
  if (at == std::string::npos) return 0;
  // Counting code points in the prefix keeps multibyte users such as the "jürgen" case from
  // shifting the expected columns.
  return util::CodePointCount(std::string_view(line).substr(0, at)) + 1;
}

class TextFormatterTest : public ::testing::Test {
 protected:
  PacketFactory packets_;
};

// Layout: a 12-character clock and two spaces put the code at 15. The code is padded to 18 plus
// two spaces, putting the user at 35. The user is padded to 20 plus two, putting "NAS=" at 57 and
// its value at 61. That value is padded to 15 plus two, putting the source at 78.
TEST_F(TextFormatterTest, FirstLineColumnsWhenValuesFit) {
  struct Case {
    const char* label;
    const char* user;
    const char* code_name;
    radius::PacketCode code;
  };
  // "Accounting-Request" and the twenty-character user fill their columns exactly. An unnamed code
  // still gets a name that fits.
  const Case cases[] = {
      {"ascii", "bob", "Access-Request", radius::code::kAccessRequest},
      {"non-ascii user counts code points", "j\xC3\xBCrgen@\xE4\xBE\x8B.de", "Accounting-Request",
       radius::code::kAccountingRequest},
      {"user exactly twenty wide", "abcdefghij0123456789", "CoA-NAK", radius::code::kCoAnak},
      {"unnamed code", "bob", "Unknown-99", 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto p = packets_.Decode(WireBuilder(c.code, 9).String(1, c.user).IPv4(4, "192.168.1.1"), "10.0.0.1", 40000,
                             "10.0.0.2", 1812);
    std::string line = Lines(Render("text", *p))[0];
    // The clock is HH:MM:SS.mmm, 12 characters, taken from the packet's own time.
    EXPECT_EQ(line.substr(0, 12), p->Time().Clock());
    EXPECT_EQ(ColumnOf(line, c.code_name), 15u);
    EXPECT_EQ(ColumnOf(line, c.user), 35u);
    EXPECT_EQ(ColumnOf(line, "NAS="), 57u);
    EXPECT_EQ(ColumnOf(line, "192.168.1.1"), 61u);
    EXPECT_EQ(ColumnOf(line, "10.0.0.1:40000"), 78u);
    EXPECT_TRUE(line.ends_with("  10.0.0.1:40000 \u2192 10.0.0.2:1812")) << line;
  }
}

TEST_F(TextFormatterTest, FirstLineExactly) {
  auto p = packets_.Decode(WireBuilder(radius::code::kAccessRequest, 9).String(1, "bob").IPv4(4, "192.168.1.1"),
                           "10.0.0.1", 40000, "10.0.0.2", 1812);
  EXPECT_EQ(Lines(Render("text", *p))[0], p->Time().Clock() +
                                              "  Access-Request      bob                   NAS=192.168.1.1"
                                              "      10.0.0.1:40000 \u2192 10.0.0.2:1812");
}

TEST_F(TextFormatterTest, AddressPartFollowsWhatThePacketKnows) {
  struct Case {
    const char* label;
    const char* src;
    uint16_t src_port;
    const char* dst;
    uint16_t dst_port;
    std::string tail;  // what follows the padded NAS column
  };
  // With no addresses the line ends right after the padded NAS column. When only one side is known
  // the arrow still appears with that side empty, which leaves three spaces before the arrow or
  // one after it.
  const Case cases[] = {
      {"no addresses: no arrow", "", 0, "", 0, ""},
      {"source only: empty right side", "10.0.0.1", 1812, "", 0, "  10.0.0.1:1812 \u2192 "},
      {"destination only: empty left side", "", 0, "10.0.0.2", 1813, "   \u2192 10.0.0.2:1813"},
      {"IPv6 in brackets, IPv4-mapped as a dotted quad", "2001:db8::1", 1812, "::ffff:10.0.0.2", 1812,
       "  [2001:db8::1]:1812 \u2192 10.0.0.2:1812"},
      {"IPv6 loopback both ways", "::1", 33289, "::1", 21608, "  [::1]:33289 \u2192 [::1]:21608"},
      {"unspecified IPv6 destination", "fe80::1", 1, "::", 1813, "  [fe80::1]:1 \u2192 [::]:1813"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto p = packets_.Decode(WireBuilder(radius::code::kAccessRequest).String(1, "bob"), c.src, c.src_port, c.dst,
                             c.dst_port);
    std::string line = Lines(Render("text", *p))[0];
    // Without a NAS-IP-Address the column is still padded to 15.
    std::string head = p->Time().Clock() + "  Access-Request      bob                   NAS=" + std::string(15, ' ');
    EXPECT_EQ(line, head + c.tail);
  }
}

// A 25-character user overruns its 20-wide column, so only the two-space gap follows it. The
// 15-character NAS address fills its column exactly.
TEST_F(TextFormatterTest, LongValuesAreNeverCut) {
  std::string user(25, 'u');
  auto p = packets_.Decode(WireBuilder(radius::code::kAccessRequest).String(1, user).IPv4(4, "192.168.100.200"),
                           "10.0.0.1", 1, "10.0.0.2", 2);
  std::string line = Lines(Render("text", *p))[0];
  EXPECT_NE(line.find("  " + user + "  NAS=192.168.100.200  10.0.0.1:1"), std::string::npos) << line;
}

TEST_F(TextFormatterTest, AttributeLinesInPacketOrderThenEmptyLine) {
  // Covers a named value (1), a number without a name (99), octets shown as hex, a vendor
  // attribute, an attribute missing from the dictionary with an empty value, and a date.
  auto p = packets_.Decode(WireBuilder(radius::code::kAccountingRequest)
                               .String(1, "bob")
                               .U32(40, 1)
                               .Raw(25, {0xca, 0xfe})
                               .U32(40, 99)
                               .VendorString(kMikrotik, 8, "10M/10M")
                               .Raw(250, {})
                               .Raw(55, {0x65, 0xe7, 0x26, 0x1d}));
  std::string out = Render("text", *p);
  auto lines = Lines(out);
  // Header, seven attribute lines and the empty line make nine.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1], "    User-Name                      = bob");
  EXPECT_EQ(lines[2], "    Acct-Status-Type               = Start");
  EXPECT_EQ(lines[3], "    Class                          = 0xcafe");
  EXPECT_EQ(lines[4], "    Acct-Status-Type               = 99");
  EXPECT_EQ(lines[5], "    Mikrotik-Rate-Limit            = 10M/10M");
  EXPECT_EQ(lines[6], "    Attr-250                       = 0x");
  // The date line is compared with the attribute's own string form, so this test does not fix the
  // date format.
  EXPECT_EQ(lines[7], "    Event-Timestamp                = " + p->Attributes()[6].StringValue());
  EXPECT_EQ(lines[8], "");
  EXPECT_TRUE(out.ends_with("\n\n"));
}

TEST_F(TextFormatterTest, ClockInThePacketsOwnZoneWithTruncatedMilliseconds) {
  struct Case {
    int64_t nanos;
    int32_t offset;
    const char* zone;
    const char* clock;
  };
  // 999999999 nanos shows .999, which shows milliseconds are truncated, not rounded. Offsets of
  // +3600 and -18000 seconds move the hour to 15 and 09.
  const Case cases[] = {
      {0, 0, "UTC", "14:03:09.000"},
      {999999999, 3600, "CET", "15:03:09.999"},
      {5000000, -5 * 3600, "EST", "09:03:09.005"},
      {10 * 3600 * 1000000000LL, 0, "UTC", "00:03:09.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    std::string out = Render("text", *PacketAt(MarchFifth(c.nanos, c.offset, c.zone)));
    // Fourteen characters are the 12-character clock plus the two-space gap.
    EXPECT_EQ(out.substr(0, 14), std::string(c.clock) + "  ");
  }
}

// Control bytes and a byte that is not valid UTF-8 must reach the screen as visible escapes, in
// the header and in attribute lines alike.
TEST_F(TextFormatterTest, NetworkTextCannotDriveTheTerminal) {
  std::string user = "evil\x1b]0;owned\x07\r\n\xff";
  std::string shown = "evil\\x1b]0;owned\\a\\r\\n\\xff";
  auto p = packets_.Decode(WireBuilder(radius::code::kAccessRequest)
                               .String(1, user)
                               .String(18,
                                       "\xC2\x9B"
                                       "2J"));
  auto lines = Lines(Render("text", *p));
  // Four lines prove the embedded carriage return and newline did not split the output.
  ASSERT_EQ(lines.size(), 4u);
  // The escaped text is what is padded: NAS= stays in its column when it fits.
  std::string header_user = lines[0].substr(34);
  EXPECT_TRUE(header_user.starts_with(shown + "  NAS=")) << lines[0];
  EXPECT_EQ(lines[1], "    User-Name                      = " + shown);
  EXPECT_EQ(lines[2], "    Reply-Message                  = \\u009b2J");
  EXPECT_EQ(lines[3], "");
}

// Text kept from a record whose value did not parse, and an attribute name with a newline, are
// escaped the same way as string values.
TEST_F(TextFormatterTest, NonStringValuesAreEscapedToo) {
  // Records read from detail files keep their text when it does not parse.
  radius::PacketBuilder b;
  b.SetCode(radius::code::kAccessRequest);
  b.SetTimestamp(MarchFifth());
  b.BeginAttr(4, 0, 0);
  b.SetNameCopy("NAS-IP-Address");
  b.SetDataType(radius::AttrType::IPAddr);
  // Marks the value as kept text, so the IPAddr attribute is shown from its string rather than
  // parsed bytes.
  b.SetFromText();
  b.SetString("10.0.0.1\x1b[2J");
  b.BeginAttr(0, 0, 0);
  b.SetNameCopy("Odd\nName");
  b.SetDataType(radius::AttrType::Octets);
  b.SetRawValue(std::vector<uint8_t>{1});
  auto p = b.Build();
  auto lines = Lines(Render("text", *p));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("NAS=10.0.0.1\\x1b[2J"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "    NAS-IP-Address                 = 10.0.0.1\\x1b[2J");
  // The name column is padded after escaping, so the two-character "\n" counts toward its width.
  EXPECT_EQ(lines[2], "    Odd\\nName                      = 0x01");
}

}  // namespace
}  // namespace vexlon::output::testing
