#include "tui/packet_text.hpp"

#include <gtest/gtest.h>

#include "support/radius_message.hpp"
#include "ui/markup.hpp"

namespace vexlon::tui {
namespace {

using testing::Message;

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
  EXPECT_TRUE(text.starts_with("[yellow]Access-Request[white] — [::b]" + clock +
                               "[::-]\n[gray]192.0.2.10:1812 → 192.0.2.1:1812[white]\n\n"))
      << text;
  // The name padded to 30 columns, so every "=" lines up; the value made inert.
  EXPECT_NE(text.find("  [aqua]User-Name                     [white] = " + ui::Escape("[red]x\x1b[2J") + "\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(ui::StripMarkup(text).find("[red]x"), ui::StripMarkup(text).find("User-Name") + 33);
  EXPECT_NE(text.find("  [aqua]NAS-IP-Address                [white] = 10.0.0.1\n"), std::string::npos);
}

TEST(PacketText, VendorAttributesInLimeAndNoAddressLineWithoutASource) {
  auto p =
      Message(2, 1).Raw(26, {0, 0, 0x3a, 0x8c, 8, 8, 'r', 'a', 't', 'e', '1', '0'}).Build();  // Mikrotik-Rate-Limit
  const std::string text = DetailText(*p);
  EXPECT_EQ(text.find("[gray]"), std::string::npos) << "no source address, no address line";
  EXPECT_NE(text.find("  [lime]Mikrotik-Rate-Limit"), std::string::npos) << text;
}

TEST(PacketText, AddressLineBracketsIPv6) {
  auto p = Message(1, 1).User("v6").From("::1").To("10.1.2.3").Build();
  EXPECT_NE(DetailText(*p).find("[gray][::1]:1812 → 10.1.2.3:1812[white]\n"), std::string::npos) << DetailText(*p);
}

}  // namespace
}  // namespace vexlon::tui
