#include "tui/packet_text.hpp"

#include <gtest/gtest.h>

#include "support/radius_message.hpp"
#include "ui/markup.hpp"
#include "ui/ui_test_util.hpp"

namespace vexlon::tui {
namespace {

using testing::Message;
using ui::test::ColourOf;
using ui::test::PlainText;
using ui::test::StyleOf;

TEST(PacketText, CodesReadAsShortNamesColoursAndResults) {
  struct Case {
    radius::PacketCode code;
    std::string short_name, color, result, result_color;
  } cases[] = {
      {1, "Auth-Req", "aqua", "", ""},
      {2, "Auth-Accept", "green", "Accept", "green"},
      {3, "Auth-Reject", "red", "Reject", "red"},
      {4, "Acct-Req", "blue", "", ""},
      {5, "Acct-Resp", "blue", "OK", "green"},
      {11, "Auth-Chall", "yellow", "Challenge", "yellow"},
      {12, "Status-Srv", "white", "", ""},
      {40, "Disc-Req", "orange", "", ""},
      {41, "Disc-ACK", "green", "ACK", "green"},
      {42, "Disc-NAK", "red", "NAK", "red"},
      {43, "CoA-Req", "orange", "", ""},
      {44, "CoA-ACK", "green", "ACK", "green"},
      {45, "CoA-NAK", "red", "NAK", "red"},
      {13, "Status-Client", "white", "", ""},
      {99, "Unknown-99", "white", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortCode(c.code), c.short_name) << int(c.code);
    EXPECT_EQ(CodeColorTag(c.code), c.color) << int(c.code);
    EXPECT_EQ(ResultString(c.code), c.result) << int(c.code);
    EXPECT_EQ(ResultColor(c.code), c.result_color) << int(c.code);
  }
}

TEST(PacketText, TruncateCountsBytesAndNeverSplitsACharacter) {
  struct Case {
    std::string text;
    size_t max;
    std::string expected;
  } cases[] = {
      {std::string(25, 'a'), 25, std::string(25, 'a')},
      {std::string(26, 'a'), 25, std::string(24, 'a') + "…"},
      {"0123456789abcdef", 15, "0123456789abcd…"},
      {"", 15, ""},
      // "é" is two bytes: byte 24 would cut it in half, so it goes whole.
      {std::string(23, 'a') + "é" + "xx", 25, std::string(23, 'a') + "…"},
      {std::string(22, 'a') + "é" + "xx", 25, std::string(22, 'a') + "é" + "…"},
      {"用户名用户名用户名用户名", 25, "用户名用户名用户…"},
  };
  for (const auto& c : cases) EXPECT_EQ(Truncate(c.text, c.max), c.expected) << c.text;
}

TEST(PacketText, DetailPaneListsEveryAttributeAlignedAndInert) {
  auto p = Message(1, 7)
               .User("[red]x\x1b[2J")
               .NAS("10.0.0.1")
               .From("192.0.2.10")
               .To("192.0.2.1")
               .AtUnix(1765767045, 123000000)
               .Build();
  const std::string text = DetailText(*p);
  const std::string clock = p->Time().Clock();
  EXPECT_EQ(DetailTitle(*p), " Packet Detail: Access-Request (" + clock + ") ");
  const std::string plain = PlainText(text);
  EXPECT_TRUE(plain.starts_with("Access-Request — " + clock + "\n192.0.2.10:1812 → 192.0.2.1:1812\n\n")) << plain;
  // The type yellow, the time bold, the addresses gray.
  EXPECT_EQ(ColourOf(text, "Access-Request"), ui::colors::kYellow) << text;
  EXPECT_EQ(StyleOf(text, clock), ui::Style{}.WithFg(ui::colors::kWhite).WithAttrs(ui::AttrBold)) << text;
  EXPECT_EQ(ColourOf(text, "192.0.2.10:1812 → 192.0.2.1:1812"), ui::colors::kGray) << text;
  // The name padded to 30 columns, so every "=" lines up; the value made inert:
  // shown as written (its escape drawn visibly), in the pane's white.
  EXPECT_NE(plain.find("\n  User-Name                      = [red]x\\x1b[2J\n"), std::string::npos) << plain;
  EXPECT_EQ(ColourOf(text, "User-Name"), ui::colors::kAqua) << text;
  EXPECT_EQ(ColourOf(text, "= [red]x\\x1b[2J", "[red]x\\x1b[2J"), ui::colors::kWhite) << text;
  EXPECT_EQ(plain.find("[red]x"), plain.find("User-Name") + 33);
  EXPECT_NE(plain.find("\n  NAS-IP-Address                 = 10.0.0.1\n"), std::string::npos) << plain;
  EXPECT_EQ(ColourOf(text, "NAS-IP-Address"), ui::colors::kAqua) << text;
}

TEST(PacketText, VendorAttributesInLimeAndNoAddressLineWithoutASource) {
  auto p =
      Message(2, 1).Raw(26, {0, 0, 0x3a, 0x8c, 8, 8, 'r', 'a', 't', 'e', '1', '0'}).Build();  // Mikrotik-Rate-Limit
  const std::string text = DetailText(*p);
  EXPECT_EQ(PlainText(text).find("→"), std::string::npos) << "no source address, no address line: " << text;
  EXPECT_NE(PlainText(text).find("\n  Mikrotik-Rate-Limit"), std::string::npos) << text;
  EXPECT_EQ(ColourOf(text, "Mikrotik-Rate-Limit"), ui::colors::kLime) << text;
}

// An IPv6 endpoint is bracketed, and "[::b]", "[::d]" or "[::bd]" are valid
// tags too: the address line shows them as written, all of it gray, and the
// lines after it keep their own style.
TEST(PacketText, AddressLineBracketsIPv6AsWritten) {
  const struct {
    const char* from;
    const char* to;
    const char* line;
  } cases[] = {
      {"::1", "10.1.2.3", "[::1]:1812 → 10.1.2.3:1812"},
      {"::b", "10.1.2.3", "[::b]:1812 → 10.1.2.3:1812"},
      {"10.1.2.3", "::bd", "10.1.2.3:1812 → [::bd]:1812"},
      {"::d", "::b", "[::d]:1812 → [::b]:1812"},
  };
  for (const auto& c : cases) {
    auto p = Message(1, 1).User("v6").From(c.from).To(c.to).Build();
    const std::string text = DetailText(*p);
    EXPECT_NE(PlainText(text).find(std::string("\n") + c.line + "\n"), std::string::npos) << text;
    EXPECT_EQ(ui::test::StyleOf(text, c.line), ui::Style{}.WithFg(ui::colors::kGray)) << text;
    EXPECT_EQ(ui::test::StyleOf(text, "User-Name"), ui::Style{}.WithFg(ui::colors::kAqua)) << text;
  }
}

}  // namespace
}  // namespace vexlon::tui
