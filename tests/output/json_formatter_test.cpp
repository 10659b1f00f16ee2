/*
 * Tests the JSON formatter. Each packet is one line holding an object with fixed leading keys, the
 * address keys only when they are known, and an "attributes" object. In that object keys are
 * sorted by bytes, repeated names become arrays in packet order, and values are typed by data
 * type. Strings are escaped beyond what JSON requires. ParseLine checks the single-line shape and
 * parses into ordered_json, so tests can compare key order. ScopedTZ pins the local zone, which
 * decides how date attributes print.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "output/formatter.hpp"
#include "output/packets.hpp"
#include "radius/packet_builder.hpp"

namespace vexlon::output::testing {
namespace {

using nlohmann::ordered_json;

// Uses EXPECT, not ASSERT, so parsing still runs. parse throws on invalid JSON, which fails the
// test.
ordered_json ParseLine(const std::string& out) {
  EXPECT_TRUE(out.ends_with("}\n")) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line per packet";
  return ordered_json::parse(out);
}

// Dates display in the local zone; pin it for the test.
class ScopedTZ {
 public:
  // Saves any current TZ, sets the new one, and calls tzset so the C library's local-time
  // conversions use it. The destructor restores the old value or unsets TZ.
  explicit ScopedTZ(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTZ() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was unset beforehand, so the destructor knows to unset it.
  std::optional<std::string> old_;
};

class JSONFormatterTest : public ::testing::Test {
 protected:
  PacketFactory packets_;
};

// Service-Type 2 prints as Framed-User. User-Name is written first but comes last, because
// attribute keys are sorted rather than kept in packet order.
TEST_F(JSONFormatterTest, WholeLineInFieldOrder) {
  auto p = packets_.Decode(WireBuilder(radius::code::kAccessRequest, 42)
                               .String(1, "bob")
                               .IPv4(4, "192.168.1.1")
                               .U32(6, 2)
                               .String(31, "00-11-22-33-44-55"),
                           "10.0.0.1", 40000, "10.0.0.2", 1812);
  EXPECT_EQ(Render("json", *p),
            R"({"timestamp":")" + p->Time().RFC3339Nano() +
                R"(","code":"Access-Request","identifier":42,"src_ip":"10.0.0.1","src_port":40000,)"
                R"("dst_ip":"10.0.0.2","dst_port":1812,"attributes":{"Calling-Station-Id":"00-11-22-33-44-55",)"
                R"("NAS-IP-Address":"192.168.1.1","Service-Type":"Framed-User","User-Name":"bob"}})"
                "\n");
}

TEST_F(JSONFormatterTest, AddressKeysOnlyWhenKnown) {
  struct Case {
    const char* label;
    const char* src;
    uint16_t src_port;
    const char* dst;
    uint16_t dst_port;
    std::vector<std::string> keys;
  };
  // Laid out by hand, a case to a row: the formatter would give each field a line.
  // clang-format off
  const Case cases[] = {
      {"none", "", 0, "", 0, {"timestamp", "code", "identifier", "attributes"}},
      {"all", "2001:db8::1", 1812, "10.0.0.2", 1813,
       {"timestamp", "code", "identifier", "src_ip", "src_port", "dst_ip", "dst_port", "attributes"}},
      {"addresses with port zero", "10.0.0.1", 0, "10.0.0.2", 0,
       {"timestamp", "code", "identifier", "src_ip", "dst_ip", "attributes"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // An empty address drops both its ip and port keys. A port of 0 drops only the port key.
    SCOPED_TRACE(c.label);
    auto p = packets_.Decode(WireBuilder(radius::code::kAccountingResponse, 3), c.src, c.src_port, c.dst, c.dst_port);
    ordered_json j = ParseLine(Render("json", *p));
    std::vector<std::string> keys;
    for (auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(j["code"], "Accounting-Response");
    EXPECT_EQ(j["identifier"], 3);
    EXPECT_TRUE(j["attributes"].is_object());
    EXPECT_TRUE(j["attributes"].empty());
    if (j.contains("src_ip")) {
      // Compared with the parsed and re-printed address, so the IPv6 source matches IPAddr's
      // canonical text.
      EXPECT_EQ(j["src_ip"], util::IPAddr::Parse(c.src)->ToString());
    }
  }
}

TEST_F(JSONFormatterTest, EmptyAttributesAreAnEmptyObject) {
  // Code 99 has no name and prints as Unknown-99. No attributes still gives an empty object, and a
  // zero fraction prints no decimals.
  auto p = PacketAt(MarchFifth(), 99, "");
  EXPECT_EQ(Render("json", *p),
            R"({"timestamp":"2024-03-05T14:03:09Z","code":"Unknown-99","identifier":7,"attributes":{}})"
            "\n");
}

// The three Class values are interleaved with other attributes yet stay in packet order in one
// array. Names seen once stay plain values.
TEST_F(JSONFormatterTest, RepeatedNamesBecomeArraysInPacketOrder) {
  auto p = packets_.Decode(WireBuilder(radius::code::kAccessAccept)
                               .Raw(25, {0x01})
                               .String(1, "bob")
                               .Raw(25, {0x02})
                               .U32(27, 3600)
                               .Raw(25, {0x03}));
  ordered_json attrs = ParseLine(Render("json", *p))["attributes"];
  EXPECT_EQ(attrs["Class"], ordered_json::array({"0x01", "0x02", "0x03"}));
  EXPECT_EQ(attrs["User-Name"], "bob");
  EXPECT_EQ(attrs["Session-Timeout"], 3600);

  auto two = packets_.Decode(WireBuilder(radius::code::kAccessAccept).Raw(25, {0xaa}).Raw(25, {}));
  // Empty octets print as "0x".
  EXPECT_EQ(ParseLine(Render("json", *two))["attributes"]["Class"], ordered_json::array({"0xaa", "0x"}));
}

TEST_F(JSONFormatterTest, AttributeKeysInByteOrder) {
  auto p = packets_.Decode(WireBuilder(radius::code::kAccountingRequest)
                               .String(1, "bob")
                               .VendorString(kMikrotik, 8, "1M")
                               .Raw(250, {1})
                               .String(44, "s1")
                               .U32(40, 1)
                               .String(30, "ap")
                               .Vendor(12345, 7, {2}));
  ordered_json attrs = ParseLine(Render("json", *p))["attributes"];
  std::vector<std::string> keys;
  for (auto& [k, v] : attrs.items()) keys.push_back(k);
  // Byte order puts "Acct-Session-Id" before "Acct-Status-Type" ('e' < 't'). An unknown attribute
  // is "Attr-250" and an unknown vendor's is "Vendor-12345-Attr-7".
  EXPECT_EQ(keys, (std::vector<std::string>{"Acct-Session-Id", "Acct-Status-Type", "Attr-250", "Called-Station-Id",
                                            "Mikrotik-Rate-Limit", "User-Name", "Vendor-12345-Attr-7"}));
}

TEST_F(JSONFormatterTest, ValuesByDataType) {
  // With UTC0 the date attribute prints with Z.
  ScopedTZ tz("UTC0");
  // The trailing comments give each attribute's data type. A 3-byte integer reads as 0. A 3-byte
  // ipaddr falls back to hex of its bytes. The ipv6prefix, ifid and vendor byte values print as
  // hex.
  auto p = packets_.Decode(WireBuilder(radius::code::kAccountingRequest)
                               .U32(40, 1)                                    // named integer
                               .U32(5, 0)                                     // integer without a name
                               .U32(42, 4000000000u)                          // uint32
                               .Raw(6, {0, 0, 1})                             // integer too short: 0
                               .IPv4(8, "10.9.8.7")                           // ipaddr
                               .Raw(4, {10, 0, 0})                            // ipaddr too short: hex
                               .Raw(95, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0,  // ipv6addr
                                         0, 0, 0, 0, 0, 0, 0, 1})
                               .Raw(55, {0x65, 0xe7, 0x26, 0x1d})  // date
                               .Raw(97, {0, 64, 0x20, 0x01})       // ipv6prefix
                               .Raw(96, {1, 2, 3, 4, 5, 6, 7, 8})  // ifid
                               .Vendor(kMikrotik, 6, {3})          // byte with a named value
                               .Raw(2, {0xde, 0xad})               // octets
                               .String(18, "hello"));              // text
  ordered_json attrs = ParseLine(Render("json", *p))["attributes"];
  EXPECT_EQ(attrs["Acct-Status-Type"], "Start");
  EXPECT_EQ(attrs["NAS-Port"], 0);
  EXPECT_EQ(attrs["Acct-Input-Octets"], 4000000000u);
  EXPECT_EQ(attrs["Service-Type"], 0);
  EXPECT_EQ(attrs["Framed-IP-Address"], "10.9.8.7");
  EXPECT_EQ(attrs["NAS-IP-Address"], "0x0a0000");
  EXPECT_EQ(attrs["NAS-IPv6-Address"], "2001:db8::1");
  EXPECT_EQ(attrs["Event-Timestamp"], "2024-03-05T14:03:09Z");
  EXPECT_EQ(attrs["Framed-IPv6-Prefix"], "0x00402001");
  EXPECT_EQ(attrs["Framed-Interface-Id"], "0x0102030405060708");
  EXPECT_EQ(attrs["Mikrotik-Wireless-Enc-Algo"], "0x03");
  EXPECT_EQ(attrs["User-Password"], "0xdead");
  EXPECT_EQ(attrs["Reply-Message"], "hello");
  // Integers are emitted as unsigned JSON numbers.
  EXPECT_TRUE(attrs["NAS-Port"].is_number_unsigned());
}

TEST_F(JSONFormatterTest, AcctStatusTypeNamedOrNumeric) {
  struct Case {
    uint32_t value;
    ordered_json expected;
  };
  // 1 to 3 have names. 7 and 0 have none, so they stay numbers.
  const Case cases[] = {{1, "Start"}, {2, "Stop"}, {3, "Interim-Update"}, {7, 7}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto p = packets_.Decode(WireBuilder(radius::code::kAccountingRequest).U32(40, c.value));
    std::string out = Render("json", *p);
    EXPECT_EQ(ParseLine(out)["attributes"]["Acct-Status-Type"], c.expected);
    // Numbers stay unquoted.
    if (c.expected.is_number()) {
      // Checks the raw text as well, since comparing parsed values would not show whether the
      // number was quoted.
      EXPECT_NE(out.find("\"Acct-Status-Type\":" + std::to_string(c.value) + "}"), std::string::npos) << out;
    }
  }
}

TEST_F(JSONFormatterTest, DateInItsZoneWithoutFraction) {
  // POSIX TZ signs are reversed: XST-5:30 is 5h30 east of UTC, so the date prints with +05:30 and
  // whole seconds.
  ScopedTZ tz("XST-5:30");
  auto p = packets_.Decode(WireBuilder(radius::code::kAccountingRequest).Raw(55, {0x65, 0xe7, 0x26, 0x1d}));
  EXPECT_EQ(ParseLine(Render("json", *p))["attributes"]["Event-Timestamp"], "2024-03-05T19:33:09+05:30");
}

// The packet timestamp uses the packet's own offset, not TZ. Trailing zeros of the nanoseconds are
// trimmed: 120000000 gives .12 and 500000 gives .0005. Offset zero prints Z, and zone names are
// never printed.
TEST_F(JSONFormatterTest, TimestampForms) {
  struct Case {
    int64_t nanos;
    int32_t offset;
    const char* zone;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, "UTC", "2024-03-05T14:03:09Z"},
      {120000000, 0, "UTC", "2024-03-05T14:03:09.12Z"},
      {1, 0, "UTC", "2024-03-05T14:03:09.000000001Z"},
      {999999999, 3600, "CET", "2024-03-05T15:03:09.999999999+01:00"},
      {500000, -8 * 3600, "PST", "2024-03-05T06:03:09.0005-08:00"},
      {0, 5 * 3600 + 1800, "", "2024-03-05T19:33:09+05:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ordered_json j = ParseLine(Render("json", *PacketAt(MarchFifth(c.nanos, c.offset, c.zone))));
    EXPECT_EQ(j["timestamp"], c.expected);
  }
}

TEST_F(JSONFormatterTest, StringsEscapedAndParsedBack) {
  struct Case {
    const char* label;
    std::string value;
    std::string encoded;  // between the quotes
    std::string parsed;
  };
  const Case cases[] = {
      {"html characters stay", "<a href=\"x\">&amp;</a>", R"(<a href=\"x\">&amp;</a>)", "<a href=\"x\">&amp;</a>"},
      {"backslash", "C:\\dir", R"(C:\\dir)", "C:\\dir"},
      {"short escapes", "\b\f\n\r\t", R"(\b\f\n\r\t)", "\b\f\n\r\t"},
      {"other controls", std::string("\x00\x01\x1b\x1f", 4), R"(\u0000\u0001\u001b\u001f)",
       std::string("\x00\x01\x1b\x1f", 4)},
      {"DEL and C1 controls", "\x7f\xC2\x85\xC2\x9B", R"(\u007f\u0085\u009b)", "\x7f\xC2\x85\xC2\x9B"},
      {"line and paragraph separators",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       R"(a\u2028b\u2029)",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9"},
      {"printable non-ASCII kept", "J\xC3\xBCrgen \xF0\x9F\x98\x80", "J\xC3\xBCrgen \xF0\x9F\x98\x80",
       "J\xC3\xBCrgen \xF0\x9F\x98\x80"},
      {"no-break space",
       "a\xC2\xA0"
       "b",
       R"(a\u00a0b)",
       "a\xC2\xA0"
       "b"},
      {"bidirectional overrides and isolates", "\u202e\u202a\u2066\u2069\u061c", R"(\u202e\u202a\u2066\u2069\u061c)",
       "\u202e\u202a\u2066\u2069\u061c"},
      {"zero-width characters", "a\u200b\u200d\ufeff", R"(a\u200b\u200d\ufeff)", "a\u200b\u200d\ufeff"},
      {"unassigned code points, astral ones as surrogate pairs", "\u0378\U000e0080", R"(\u0378\udb40\udc80)",
       "\u0378\U000e0080"},
      {"invalid bytes become U+FFFD each",
       "a\xff"
       "b\xC3",
       R"(a\ufffdb\ufffd)",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"surrogate encoding is invalid", "\xED\xA0\x80", R"(\ufffd\ufffd\ufffd)",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong encoding is invalid", "\xC0\xAF", R"(\ufffd\ufffd)", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto p = packets_.Decode(WireBuilder(radius::code::kAccessRequest).String(1, c.value));
    std::string out = Render("json", *p);
    // Finds the exact escaped text in the raw line.
    EXPECT_NE(out.find("\"User-Name\":\"" + c.encoded + "\""), std::string::npos) << out;
    // Parsing back must give the original string, with U+FFFD standing in for each invalid byte.
    EXPECT_EQ(ParseLine(out)["attributes"]["User-Name"].get<std::string>(), c.parsed);
  }
}

// Attribute names are escaped as keys, using the same rules as values.
TEST_F(JSONFormatterTest, AttributeNamesAreEscapedAsKeys) {
  radius::PacketBuilder b;
  b.SetCode(radius::code::kAccessRequest);
  b.SetTimestamp(MarchFifth());
  b.BeginAttr(0, 0, 0);
  b.SetNameCopy("Odd\"Name\x01");
  b.SetRawValue(std::vector<uint8_t>{1});
  auto p = b.Build();
  std::string out = Render("json", *p);
  EXPECT_NE(out.find(R"("attributes":{"Odd\"Name\u0001":"0x01"})"), std::string::npos) << out;
  EXPECT_EQ(ParseLine(out)["attributes"]["Odd\"Name\x01"], "0x01");
}

TEST_F(JSONFormatterTest, OneObjectPerPacket) {
  StringWriter w;
  auto f = NewJSONFormatter(w);
  auto a = packets_.Decode(WireBuilder(radius::code::kAccessRequest, 1).String(1, "a"));
  auto b = packets_.Decode(WireBuilder(radius::code::kAccessAccept, 1).Raw(25, {1}).Raw(25, {2}));
  ASSERT_TRUE(f->WritePacket(*a));
  ASSERT_TRUE(f->WritePacket(*b));
  ASSERT_TRUE(f->WritePacket(*a));
  ASSERT_TRUE(f->Flush());
  std::vector<ordered_json> objects;
  size_t start = 0;
  // Splits the output at each newline and parses each piece as a whole object.
  for (size_t nl; (nl = w.Str().find('\n', start)) != std::string::npos; start = nl + 1) {
    objects.push_back(ordered_json::parse(w.Str().substr(start, nl - start)));
  }
  // start reaching the end shows the output ends with a newline and has nothing after it.
  EXPECT_EQ(start, w.Str().size());
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]["attributes"], ordered_json({{"User-Name", "a"}}));
  EXPECT_EQ(objects[1]["attributes"]["Class"].size(), 2u);
  // The third object equals the first, so nothing from packet b carries over.
  EXPECT_EQ(objects[2], objects[0]);
}

}  // namespace
}  // namespace vexlon::output::testing
