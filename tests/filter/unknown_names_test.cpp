// Names a filter uses that the dictionary does not know, and names that begin
// with digits, against the built-in dictionaries.
#include "filter/unknown_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/filter.hpp"
#include "radius/decoder.hpp"
#include "radius/embedded.hpp"
#include "support/wire.hpp"

namespace vexlon::filter {
namespace {

const radius::Dictionary& Builtin() {
  static const auto* dict = radius::LoadEmbeddedDictionaries().release();
  return *dict;
}

TEST(UnknownNamesTest, NamesTheDictionaryDoesNotKnow) {
  struct Case {
    const char* expr;
    std::string text;  // UnknownNamesText of the result
  } cases[] = {
      {"User-Name == \"bob\" AND packet.type == Access-Request", ""},
      {"exists Mikrotik-Rate-Limit OR 3GPP-IMSI contains \"001\"", ""},
      {"Usr-Name == \"bob\"", "Usr-Name"},
      {"user-name == \"bob\"", "user-name (did you mean User-Name?)"},
      {"packet.Type == Access-Request", "packet.Type (did you mean packet.type?)"},
      {"NOT exists Foo AND (Bar > 3 OR Foo == 1) AND User-Name == x", "Foo, Bar"},
      {"a OR b OR c OR a", "a, b, c"},
      // Values are not names: only the left of a comparison and EXISTS count.
      {"User-Name == Usr-Name", ""},
      {"timestamp > 5", "timestamp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    auto f = Compile(c.expr, &Builtin());
    ASSERT_TRUE(f.has_value()) << f.error().Message();
    EXPECT_EQ(UnknownNamesText(UnknownNames(f->get(), Builtin())), c.text);
  }
  EXPECT_TRUE(UnknownNames(nullptr, Builtin()).empty());
}

// A walk of the store looks a packet's facts up only for a filter that reads
// them: every packet.* field but packet.type, wherever it stands.
TEST(ReadsFactsTest, OnlyTransactionAndVerdictFieldsReadFacts) {
  const struct {
    const char* expr;
    bool reads;
  } cases[] = {
      {"User-Name contains \"x\"", false},
      {"packet.type == Access-Request", false},
      {"User-Name", false},
      {"packet.latency > 5", true},
      {"NOT packet.forged", true},
      {"User-Name == a AND (packet.type == Access-Accept OR packet.retransmission)", true},
      {"packet.warning contains \"Proxy-State\"", true},
  };
  for (const auto& c : cases) {
    auto f = Compile(c.expr, nullptr);
    ASSERT_TRUE(f && *f) << c.expr;
    EXPECT_EQ((*f)->ReadsFacts(), c.reads) << c.expr;
  }
}

TEST(UnknownNamesTest, LongChainsNeedNoDeepStack) {
  std::string expr = "n0 == 1";
  for (int i = 1; i < 100000; ++i) expr += " OR n" + std::to_string(i % 3) + " == 1";
  auto f = Compile(expr, &Builtin());
  ASSERT_TRUE(f.has_value()) << f.error().Message();
  EXPECT_EQ(UnknownNamesText(UnknownNames(f->get(), Builtin())), "n0, n1, n2");
}

// Attribute names that begin with digits can be written in a filter and match.
TEST(DigitNamesTest, ThreeGppAttributesMatch) {
  using testing::WireBuilder;
  radius::Decoder decoder(Builtin());
  // 3GPP (vendor 10415): IMSI is sub-type 1, RAT-Type sub-type 21.
  auto packet = decoder.Decode(
      WireBuilder(4).VendorString(10415, 1, "001010123456789").Vendor(10415, 21, {6}).String(1, "bob").Bytes());
  ASSERT_TRUE(packet) << packet.error().Message();
  struct Case {
    const char* expr;
    bool matches;
  } cases[] = {
      {"3GPP-IMSI == \"001010123456789\"", true},
      {"3GPP-IMSI contains \"0101\"", true},
      {"3GPP-IMSI == \"999\"", false},
      {"exists 3GPP-RAT-Type", true},
      {"3GPP-RAT-Type AND User-Name == bob", true},
      {"exists 3GPP-SGSN-Address", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    auto f = Compile(c.expr, &Builtin());
    ASSERT_TRUE(f.has_value()) << f.error().Message();
    EXPECT_EQ(Match(*f, **packet), c.matches);
    EXPECT_TRUE(UnknownNames(f->get(), Builtin()).empty());
  }
}

}  // namespace
}  // namespace vexlon::filter
