#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/char_class.hpp"
#include "filter/fold.hpp"
#include "filter/sample_packets.hpp"
#include "radius/packet_builder.hpp"

namespace vexlon::filter {
namespace {

TEST(FilterCharClass, LettersDigitsAndSpace) {
  struct Case {
    char32_t c;
    bool letter, digit, space;
  } cases[] = {
      {'a', true, false, false},     {'Z', true, false, false},     {'_', false, false, false},
      {'5', false, true, false},     {'-', false, false, false},    {U'é', true, false, false},
      {U'名', true, false, false},   {U'ʰ', true, false, false},    {U'Ǆ', true, false, false},
      {0x0663, false, true, false},  {0xFF10, false, true, false},  {U'²', false, false, false},
      {' ', false, false, true},     {'\t', false, false, true},    {'\v', false, false, true},
      {0x85, false, false, true},    {0xA0, false, false, true},    {0x1680, false, false, true},
      {0x2000, false, false, true},  {0x200A, false, false, true},  {0x200B, false, false, false},
      {0x2028, false, false, true},  {0x205F, false, false, true},  {0x3000, false, false, true},
      {0xFEFF, false, false, false}, {0xFFFD, false, false, false}, {0x10FFFF, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLetter(c.c), c.letter) << std::hex << static_cast<uint32_t>(c.c);
    EXPECT_EQ(IsDecimalDigit(c.c), c.digit) << std::hex << static_cast<uint32_t>(c.c);
    EXPECT_EQ(IsSpace(c.c), c.space) << std::hex << static_cast<uint32_t>(c.c);
  }
}

TEST(FilterCharClass, SimpleLowerCase) {
  struct Case {
    char32_t in, out;
  } cases[] = {{'A', 'a'},    {'a', 'a'},   {'1', '1'},   {U'Ä', U'ä'},       {U'Σ', U'σ'}, {U'ς', U'ς'},
               {0x212A, 'k'}, {0x130, 'i'}, {U'Ж', U'ж'}, {0x10400, 0x10428}, {U'ß', U'ß'}, {0xFFFD, 0xFFFD}};
  for (const auto& c : cases) EXPECT_EQ(ToLower(c.in), c.out) << std::hex << static_cast<uint32_t>(c.in);
}

TEST(FilterFold, FindsNeedlesIgnoringCase) {
  struct Case {
    std::string needle, text;
    bool found;
  } cases[] = {
      {"guest", "guest-7", true},
      {"GUEST", "a-Guest", true},
      {"guest", "gues", false},
      {"", "", true},
      {"", "anything", true},
      {"x", "", false},
      {"st-7", "guest-7", true},
      {"ggu", "gggu", true},
      {"ärger", "\xc3\x84RGER", true},
      {"ÄRGER", "ärger!", true},
      {"kelvin",
       "\xe2\x84\xaa"
       "elvin",
       true},                       // KELVIN SIGN lower-cases to k
      {"\xe2\x84\xaa", "k", true},  // both sides are folded: the sign is a k then
      {"i", "\xc4\xb0", true},      // capital I with dot lower-cases to i
      {"\xef\xbf\xbd",
       "a\xff"
       "b",
       true},  // invalid UTF-8 compares as U+FFFD
      {"ab",
       "a\xff"
       "b",
       false},
      {"é", "cafe", false},
      {"é", "CAFÉ", true},
      {"名前", "属性名前", true},
      {"名前x", "属性名前", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FoldedNeedle(c.needle).FoundIn(c.text), c.found) << c.needle << " in " << c.text;
  }
}

// The filter matches against ValueText: the display text of every kind of value,
// and StringValue() exactly, only without allocating.
TEST(FilterAttrText, IsTheDisplayText) {
  std::vector<radius::PacketRef> packets;
  for (const auto& [letter, p] : testing::Samples().packets) packets.push_back(p);

  radius::PacketBuilder b;
  b.SetCode(1);
  const uint8_t v4[4] = {192, 0, 2, 1};
  uint8_t mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 1};
  auto add = [&](radius::AttrType t) {
    b.BeginAttr(200, 0, 0);
    b.SetNameCopy("X");
    b.SetDataType(t);
  };
  add(radius::AttrType::Integer);
  b.SetInteger(4000000000u);
  add(radius::AttrType::Uint32);
  add(radius::AttrType::IPv4Addr);
  b.SetIPv4(v4);
  add(radius::AttrType::IPAddr);  // no address
  add(radius::AttrType::IPAddr);
  b.SetFromText();
  b.SetString("not-an-address");
  add(radius::AttrType::IPv6Addr);
  b.SetIPv6(mapped);
  add(radius::AttrType::IPv6Addr);
  add(radius::AttrType::Date);
  b.SetDate(1700000000);
  add(radius::AttrType::Byte);
  b.SetRawValue(std::vector<uint8_t>{0xab});
  b.SetInteger(0xab);
  add(radius::AttrType::Octets);
  add(radius::AttrType::Octets);
  b.SetFromText();
  b.SetString("as written");
  add(radius::AttrType::Octets);
  b.SetRawValue(std::vector<uint8_t>(1000, 0x5c));
  add(radius::AttrType::Text);
  b.SetString("text");
  packets.push_back(b.Build());

  int checked = 0;
  for (const auto& p : packets) {
    for (const auto& avp : p->Attributes()) {
      radius::ValueTextBuffer buf;
      EXPECT_EQ(avp.ValueText(buf), avp.StringValue()) << avp.Name();
      ++checked;
    }
  }
  EXPECT_GT(checked, 30);
  // The rules themselves, written out: what each kind of value reads as.
  std::string long_hex = "0x";
  for (int k = 0; k < 1000; ++k) long_hex += "5c";
  const std::vector<std::string> expected = {
      "4000000000",      // integer
      "0",               // integer too short to hold one
      "192.0.2.1",       // IPv4
      "<nil>",           // address too short to hold one
      "not-an-address",  // read from text: shown as written
      "10.0.0.1",        // IPv4-mapped IPv6 as a dotted quad
      "<nil>",
      "2023-11-14T22:13:20Z",  // date, RFC 3339 to the second
      "0xab",                  // byte
      "0x",                    // empty octets
      "as written",
      long_hex,  // octets past the inline buffer
      "text",
  };
  const auto built = packets.back()->Attributes();
  ASSERT_EQ(built.size(), expected.size());
  for (size_t k = 0; k < built.size(); ++k) {
    radius::ValueTextBuffer buf;
    EXPECT_EQ(built[k].ValueText(buf), expected[k]) << k;
  }
}

}  // namespace
}  // namespace vexlon::filter
