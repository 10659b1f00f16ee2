#include "auth/secret_book.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace vexlon::auth {
namespace {

// The rule the book keeps, written the slow way: of every override whose
// prefix holds the address, the longest (an IPv4 prefix counting as the
// IPv4-mapped IPv6 prefix it covers; of two as long, the IPv4 one, then the
// first key in order), else the default.
std::optional<std::string> Expected(const std::string& default_secret,
                                    const std::map<std::string, std::string>& overrides, const util::IPAddr& address) {
  std::optional<std::string> best;
  int best_length = -1;
  bool best_v4 = false;
  for (const auto& [key, secret] : overrides) {
    auto prefix = util::IPPrefix::Parse(key);
    if (!prefix) {
      const auto ip = util::IPAddr::Parse(key);
      if (!ip) continue;
      prefix = util::IPPrefix::Parse(key + (ip->IsV4() ? "/32" : "/128"));
    }
    if (secret.empty() || !prefix->Contains(address)) continue;
    const bool v4 = prefix->Addr().IsV4();
    const int length = v4 ? prefix->Bits() + 96 : prefix->Bits();
    if (length > best_length || (length == best_length && v4 && !best_v4)) {
      best = secret;
      best_length = length;
      best_v4 = v4;
    }
  }
  if (!best && !default_secret.empty()) best = default_secret;
  return best;
}

// Hundreds of overrides in many prefix lengths of both families, and
// addresses drawn from the same few networks so that most match several:
// every lookup agrees with the rule.
TEST(SecretBook, AgreesWithTheLongestMatchOverManyOverrides) {
  std::mt19937 random(2865);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  auto v4 = [&] {
    return "10." + std::to_string(pick(2)) + "." + std::to_string(pick(4)) + "." + std::to_string(pick(8));
  };
  auto v6 = [&] {
    static const char* const kNets[] = {"2001:db8::", "2001:db8:0:1::", "2001:db8:8000::", "::ffff:10.0.0.0"};
    std::string net = kNets[pick(4)];
    if (net.starts_with("::ffff:")) return "::ffff:10.0." + std::to_string(pick(4)) + "." + std::to_string(pick(8));
    return net + std::to_string(pick(8));
  };
  for (int round = 0; round < 20; ++round) {
    std::map<std::string, std::string> overrides;
    for (int i = 0; i < 300; ++i) {
      const bool four = pick(2) == 0;
      std::string key = four ? v4() : v6();
      const int bits = four ? pick(34) : pick(130);
      // A length past the family's end stays a bare address (a host).
      if (bits <= (four ? 32 : 128)) key += "/" + std::to_string(bits);
      overrides[key] = pick(10) == 0 ? "" : "s" + std::to_string(i);
    }
    overrides["nas.example.com"] = "named";  // left out: no address
    const std::string default_secret = round % 2 == 0 ? "" : "fallback";
    const SecretBook book = SecretBook::Make(default_secret, overrides);
    for (int i = 0; i < 300; ++i) {
      const auto address = util::IPAddr::Parse(pick(2) == 0 ? v4() : v6());
      ASSERT_TRUE(address.has_value());
      const std::optional<std::string_view> found = book.Find(address);
      const std::optional<std::string> expected = Expected(default_secret, overrides, *address);
      ASSERT_EQ(found.has_value(), expected.has_value()) << address->ToString() << " round " << round;
      if (expected) {
        EXPECT_EQ(*found, *expected) << address->ToString() << " round " << round;
      }
    }
  }
}

// The boundaries of the masks: lengths that are not a whole number of octets,
// the halves of an IPv6 address, and the whole address space.
TEST(SecretBook, PrefixLengthsAtAndAcrossOctets) {
  const SecretBook book = SecretBook::Make("", {{"10.0.0.0/9", "nine"},
                                                {"10.128.0.0/9", "upper"},
                                                {"2001:db8::/63", "63"},
                                                {"2001:db8:0:2::/64", "64"},
                                                {"2001:db8:0:2:8000::/65", "65"},
                                                {"::ffff:0:0/96", "mapped"},
                                                {"0.0.0.0/0", "any four"},
                                                {"::/0", "any six"}});
  const struct {
    const char* address;
    const char* secret;
  } cases[] = {
      {"10.127.255.255", "nine"},     {"10.128.0.0", "upper"},        {"11.0.0.0", "any four"},
      {"2001:db8:0:1:ffff::", "63"},  {"2001:db8:0:2::1", "64"},      {"2001:db8:0:2:8000::1", "65"},
      {"2001:db8:0:3::", "any six"},  {"::ffff:10.128.0.1", "upper"},  // an IPv4 prefix outranks the mapped range
      {"::ffff:11.0.0.1", "any four"}};
  for (const auto& c : cases) {
    EXPECT_EQ(book.Find(util::IPAddr::Parse(c.address)), std::optional<std::string_view>(c.secret)) << c.address;
  }
}

}  // namespace
}  // namespace vexlon::auth
