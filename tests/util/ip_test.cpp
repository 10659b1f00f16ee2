/*
 * Checks IPAddr parsing and printing, building a v4 address from octets, AddrText on an empty
 * optional, and IPPrefix parsing and containment. Each table row runs through Parse before the
 * result is printed or tested. In that row, the prefix must parse and the address is dereferenced
 * as it is. An IPv4-mapped address prints as v4 and matches v4 prefixes.
 */
#include "util/ip.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vexlon::util {
namespace {

TEST(IPAddr, ParseAndPrint) {
  struct Case {
    const char* in;
    const char* want;  // nullptr: does not parse
  } cases[] = {
      {"10.0.0.1", "10.0.0.1"},
      {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
      {"::ffff:192.0.2.7", "192.0.2.7"},  // IPv4-mapped prints as dotted quad
      {"::", "::"},
      {"256.1.1.1", nullptr},
      {"10.0.0", nullptr},
      {"", nullptr},
      {"host", nullptr},
  };
  for (const auto& c : cases) {
    auto ip = IPAddr::Parse(c.in);
    if (c.want == nullptr) {
      EXPECT_FALSE(ip) << c.in;
    } else {
      ASSERT_TRUE(ip) << c.in;
      EXPECT_EQ(ip->ToString(), c.want);
    }
  }
  // An empty optional prints "<nil>" rather than an empty string.
  EXPECT_EQ(AddrText(std::nullopt), "<nil>");
}

// Octets print from a table of their digits: every value, in every place,
// beside neighbours of every width.
TEST(IPAddr, EveryOctetPrintsInEveryPlace) {
  for (unsigned v = 0; v < 256; ++v) {
    // For v = 123 the other octets are 132, 3 and 61. The neighbours have three, one and two
    // digits.
    const unsigned others[3] = {255 - v, v % 10, (v * 7) % 100};
    for (int place = 0; place < 4; ++place) {
      uint8_t bytes[4];
      // o moves on only at the other places, which fill the remaining slots in order. For v = 123
      // at place 1, the address is 132.123.3.61.
      for (int i = 0, o = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(i == place ? v : others[o++]);
      const std::string want = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
                               std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
      EXPECT_EQ(IPAddr::V4(bytes).ToString(), want);
    }
  }
}

TEST(IPPrefix, Containment) {
  struct Case {
    const char* prefix;
    const char* ip;
    bool in;
  } cases[] = {
      {"10.0.0.0/8", "10.200.3.4", true},      {"10.0.0.0/8", "11.0.0.1", false},
      {"10.0.0.0/24", "10.0.0.255", true},     {"10.0.0.0/24", "10.0.1.0", false},
      {"10.1.2.3/8", "10.9.9.9", true},        {"0.0.0.0/0", "8.8.8.8", true},
      {"10.0.0.0/8", "::ffff:10.1.1.1", true}, {"2001:db8::/32", "2001:db8:1::5", true},
      {"2001:db8::/32", "2001:db9::5", false}, {"2001:db8::/32", "10.0.0.1", false},
      {"192.168.1.1/32", "192.168.1.1", true}, {"172.16.0.0/12", "172.31.255.255", true},
      {"172.16.0.0/12", "172.32.0.0", false},
  };
  for (const auto& c : cases) {
    auto p = IPPrefix::Parse(c.prefix);
    ASSERT_TRUE(p) << c.prefix;
    EXPECT_EQ(p->Contains(*IPAddr::Parse(c.ip)), c.in) << c.prefix << " " << c.ip;
  }
  // These are rejected: a length past the family's width, an empty length, a missing slash, a
  // non-address, and a length with a leading zero.
  for (const char* bad : {"10.0.0.0/33", "10.0.0.0/", "10.0.0.0", "x/8", "10.0.0.0/08", "::/129"}) {
    EXPECT_FALSE(IPPrefix::Parse(bad)) << bad;
  }
}

}  // namespace
}  // namespace vexlon::util
