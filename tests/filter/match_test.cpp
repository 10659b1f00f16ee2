/*
 * Checks that compiled filter expressions pick the right packets out of five sample packets, A to
 * E, which are described in the comment above the main table. The Matching helper runs one filter
 * over every sample and returns the letters it accepts. Each table row is checked three ways:
 * compiled against the sample dictionary, copied with Copy, and compiled with no dictionary at
 * all. Other tests cover blank text, which gives a null filter, trimmed raw text, error positions,
 * long chains and use from several threads. The last two tests pass transaction or check facts as
 * Match's second argument.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "filter/filter.hpp"
#include "filter/sample_packets.hpp"

namespace vexlon::filter {
namespace {

using testing::Samples;

// Letters of the sample packets (see sample_packets.hpp) a filter matches.
std::string Matching(const Filter& f) {
  // Letters are appended in the order Samples().packets yields them, and every expected string in
  // this document is written alphabetically, so the tests assume that order.
  std::string out;
  for (const auto& [letter, packet] : Samples().packets) {
    // Prefetch runs before every Match here, so each table row also checks that calling it first
    // leaves the result unchanged.
    f.Prefetch(*packet);  // as a walk of the store asks ahead; changes nothing
    if (f.Match(*packet)) out += letter;
  }
  return out;
}

// One row of the main table: the filter text and the letters of the samples it must match, in
// alphabetical order. An empty string means it matches none of them.
struct MatchCase {
  std::string expr;
  std::string matches;
  // Makes gtest show a failing row by its expression instead of a byte dump of the struct.
  friend void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.expr; }
};

// Empty fixture; it only lets the SelectsPackets test take MatchCase parameters.
class MatchTable : public ::testing::TestWithParam<MatchCase> {};

// Each expression is compiled twice: against the dictionary (names compared by
// identity first) and without one (names compared by bytes): both must agree.
TEST_P(MatchTable, SelectsPackets) {
  const auto& c = GetParam();
  // Compile returns either a filter or an error; the error's Message() is streamed so a row that
  // fails to compile shows why.
  auto with_dict = Compile(c.expr, Samples().dict.get());
  ASSERT_TRUE(with_dict.has_value()) << with_dict.error().Message();
  // A successful compile can still give a null filter, as blank text does, so the pointer is
  // checked before it is dereferenced.
  ASSERT_NE(*with_dict, nullptr);
  EXPECT_EQ(Matching(**with_dict), c.matches) << c.expr << " with the dictionary";
  // The copy must keep the same raw text and select exactly the same samples as the filter it came
  // from.
  const FilterPtr copy = (*with_dict)->Copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->RawExpr(), (*with_dict)->RawExpr());
  EXPECT_EQ(Matching(*copy), c.matches) << c.expr << " copied for another thread";
  // With no dictionary, attribute names are compared by their bytes alone, so every row must give
  // the same letters this way too.
  auto without = Compile(c.expr);
  ASSERT_TRUE(without.has_value());
  EXPECT_EQ(Matching(**without), c.matches) << c.expr << " without a dictionary";
}

// A: Access-Request User-Name=guest-7 NAS-IP-Address=10.0.0.1 NAS-Port=5
//    Service-Type=Framed-User Class=a Class=b Framed-IPv6-Address=2001::1
//    Mikrotik-Rate-Limit=10M/10M Attr-250=0x0102
// B: Accounting-Request User-Name=bob Acct-Status-Type=Start Acct-Session-Time=7200
//    Acct-Input-Octets=4294967295 NAS-Port=10 NAS-IP-Address=192.168.1.1
//    Framed-IP-Address=10.0.0.255 Event-Timestamp=0
// C: Access-Reject User-Name=GUEST-8 Reply-Message="ÄRGER \u212Aelvin"
// D: code 99, no attributes
// E: Access-Accept, copied names: User-Name=guest-9 NAS-IP-Address=10.1.2.3 user-name=lower
INSTANTIATE_TEST_SUITE_P(
    Filter, MatchTable,
    ::testing::Values(
        // == : texts (case matters), integers, addresses; never a network, regex or list.
        MatchCase{"User-Name == \"guest-7\"", "A"}, MatchCase{"User-Name == guest-7", "A"},
        MatchCase{"User-Name == \"GUEST-7\"", ""}, MatchCase{"NAS-Port == 5", "A"}, MatchCase{"NAS-Port == 6", ""},
        MatchCase{"User-Name == 0", "ABCE"},  // a text attribute's integer value is 0
        MatchCase{"Acct-Input-Octets == 4294967295", "B"}, MatchCase{"Service-Type == Framed-User", "A"},
        MatchCase{"Service-Type == 2", "A"}, MatchCase{"Acct-Status-Type == Start", "B"},
        MatchCase{"Acct-Status-Type == start", ""}, MatchCase{"Acct-Status-Type == 1", "B"},
        MatchCase{"NAS-IP-Address == 10.0.0.1", "A"}, MatchCase{"NAS-IP-Address == \"10.0.0.1\"", "A"},
        MatchCase{"NAS-IP-Address == 10.1.2.3", "E"}, MatchCase{"Framed-IPv6-Address == 2001:0:0::1", "A"},
        MatchCase{"Framed-IPv6-Address == \"2001::1\"", "A"}, MatchCase{"Framed-IPv6-Address == 2001::1", "A"},
        MatchCase{"Framed-IPv6-Address == 2001:0:0:0:0:0:0:1", "A"},
        MatchCase{"Framed-IPv6-Address == 2001:db8::1", ""}, MatchCase{"Framed-IPv6-Address != 2001:db8::1", "A"},
        MatchCase{"Framed-IPv6-Address == ::1", ""}, MatchCase{"Framed-IPv6-Address in [2001:db8::1, 2001::1]", "A"},
        MatchCase{"NAS-IP-Address == ::ffff:10.0.0.1", "A"}, MatchCase{"User-Name == 10.0.0.1", ""},
        MatchCase{"NAS-IP-Address == 10.0.0.0/8", ""}, MatchCase{"User-Name == /guest/", ""},
        MatchCase{"User-Name == [guest-7]", ""}, MatchCase{"Class == \"a\"", "A"},
        MatchCase{"Class == \"b\"", ""},  // only the first Class is compared
        MatchCase{"exists Class", "A"}, MatchCase{"Attr-250 == \"0x0102\"", "A"},
        MatchCase{"Mikrotik-Rate-Limit == \"10M/10M\"", "A"},
        // != : the negation of ==, but false without the attribute.
        MatchCase{"User-Name != \"guest-7\"", "BCE"}, MatchCase{"NAS-Port != 5", "B"},
        MatchCase{"NAS-IP-Address != 10.0.0.1", "BE"}, MatchCase{"User-Name != 10.0.0.1", "ABCE"},
        MatchCase{"User-Name != 10.0.0.0/8", "ABCE"}, MatchCase{"User-Name != /x/", "ABCE"},
        MatchCase{"User-Name != [guest-7]", "ABCE"}, MatchCase{"Calling-Station-Id != \"x\"", ""},
        MatchCase{"NOT Calling-Station-Id == \"x\"", "ABCDE"},
        // <, <=, >, >= : integer order against numbers; against anything else the
        // attribute compares as equal, so < and > are false and <= and >= true.
        MatchCase{"Acct-Session-Time > 3600", "B"}, MatchCase{"Acct-Session-Time > 7200", ""},
        MatchCase{"Acct-Session-Time >= 7200", "B"}, MatchCase{"Acct-Session-Time < 7200", ""},
        MatchCase{"Acct-Session-Time < 7201", "B"}, MatchCase{"Acct-Session-Time <= 7200", "B"},
        MatchCase{"Acct-Session-Time <= 7199", ""}, MatchCase{"Acct-Input-Octets > 2147483647", "B"},
        MatchCase{"Acct-Session-Time > \"x\"", ""}, MatchCase{"Acct-Session-Time < x", ""},
        MatchCase{"Acct-Session-Time > 10.0.0.1", ""}, MatchCase{"Acct-Session-Time < [1]", ""},
        MatchCase{"Acct-Session-Time >= \"x\"", "B"}, MatchCase{"Acct-Session-Time <= 10.0.0.1", "B"},
        MatchCase{"Acct-Session-Time >= 10.0.0.0/8", "B"}, MatchCase{"Acct-Session-Time <= /x/", "B"},
        MatchCase{"Acct-Session-Time >= []", "B"}, MatchCase{"User-Name < 5", "ABCE"}, MatchCase{"User-Name > 0", ""},
        MatchCase{"Missing <= \"x\"", ""},
        // contains : strings only, case ignored in every script.
        MatchCase{"User-Name contains \"GUEST\"", "ACE"}, MatchCase{"User-Name contains guest", "ACE"},
        MatchCase{"User-Name contains \"uest-\"", "ACE"}, MatchCase{"User-Name contains \"\"", "ABCE"},
        MatchCase{"User-Name contains \"guest-77\"", ""}, MatchCase{"User-Name contains 7", ""},
        MatchCase{"User-Name contains 10.0.0.1", ""}, MatchCase{"User-Name contains 10.0.0.0/8", ""},
        MatchCase{"User-Name contains /g/", ""}, MatchCase{"User-Name contains [guest-7]", ""},
        MatchCase{"NAS-IP-Address contains \"10.0\"", "A"}, MatchCase{"Service-Type contains \"framed\"", "A"},
        MatchCase{"Reply-Message contains \"ärger\"", "C"}, MatchCase{"Reply-Message contains \"\u00c4rger \"", "C"},
        MatchCase{"Reply-Message contains \"KELVIN\"", "C"}, MatchCase{"Reply-Message contains \"rgerk\"", ""},
        // =~ : regular expressions only, searched anywhere in the text.
        MatchCase{"User-Name =~ /^gu/", "AE"}, MatchCase{"User-Name =~ /(?i)^gu/", "ACE"},
        MatchCase{"User-Name =~ /est-\\d$/", "AE"}, MatchCase{"User-Name =~ /b/", "B"},
        MatchCase{"User-Name =~ /^guesx?t/", "AE"}, MatchCase{"User-Name =~ /^gx*u/", "AE"},
        MatchCase{"User-Name =~ /^gu{1}e/", "AE"}, MatchCase{"User-Name =~ /^\u00e9?gu/", "AE"},
        MatchCase{"User-Name =~ /^x|gu/", "AE"}, MatchCase{"User-Name =~ /^gu\\w/", "AE"},
        MatchCase{"User-Name =~ /^GU/", "C"}, MatchCase{"User-Name =~ //", "ABCE"},
        MatchCase{"User-Name =~ \"gu\"", ""}, MatchCase{"User-Name =~ 7", ""}, MatchCase{"User-Name =~ 10.0.0.1", ""},
        MatchCase{"User-Name =~ 10.0.0.0/8", ""}, MatchCase{"User-Name =~ [/gu/]", ""},
        MatchCase{"NAS-IP-Address =~ /^10\\./", "AE"},
        // in : an address inside a network, or a value equal to a list item.
        MatchCase{"NAS-IP-Address in 10.0.0.0/24", "A"}, MatchCase{"NAS-IP-Address in 10.0.0.0/8", "AE"},
        MatchCase{"NAS-IP-Address in 0.0.0.0/0", "ABE"}, MatchCase{"Framed-IP-Address in 10.0.0.0/24", "B"},
        MatchCase{"Framed-IP-Address in 10.0.0.0/25", ""}, MatchCase{"Framed-IPv6-Address in 2001::/16", "A"},
        MatchCase{"Framed-IPv6-Address in 2002::/16", ""}, MatchCase{"Framed-IPv6-Address in 2001:0::/32", "A"},
        MatchCase{"Framed-IPv6-Address in fe80::/10", ""}, MatchCase{"Framed-IPv6-Address in ::/0", "A"},
        MatchCase{"Framed-IPv6-Address in 2001:db8::/32", ""}, MatchCase{"Framed-IPv6-Address in 10.0.0.0/8", ""},
        MatchCase{"NAS-IP-Address in 0:0:0:0:0:0:0:0/0", ""}, MatchCase{"User-Name in 10.0.0.0/24", ""},
        MatchCase{"NAS-IP-Address in [10.0.0.1, 10.0.0.2]", "A"},
        MatchCase{"NAS-IP-Address in [192.168.1.1, \"10.1.2.3\"]", "BE"},
        MatchCase{"NAS-IP-Address in [10.0.0.0/24]", ""}, MatchCase{"User-Name in [bob, \"guest-7\"]", "AB"},
        MatchCase{"User-Name in [[bob]]", ""}, MatchCase{"User-Name in [/bob/]", ""},
        MatchCase{"NAS-Port in [1, 5]", "A"}, MatchCase{"NAS-Port in []", ""}, MatchCase{"User-Name in \"bob\"", ""},
        MatchCase{"NAS-Port in 5", ""}, MatchCase{"NAS-IP-Address in 10.0.0.1", ""},
        MatchCase{"User-Name in /bob/", ""},
        // packet.type compares the code's name, exactly.
        MatchCase{"packet.type == Access-Reject", "C"}, MatchCase{"packet.type == \"Access-Reject\"", "C"},
        MatchCase{"packet.type == access-reject", ""}, MatchCase{"packet.type == 3", ""},
        MatchCase{"Packet.Type == Access-Reject", ""}, MatchCase{"packet.type != 3", "ABCDE"},
        MatchCase{"packet.type != Access-Reject", "ABDE"}, MatchCase{"packet.type != 10.0.0.0/8", "ABCDE"},
        MatchCase{"packet.type != /Access/", "ABCDE"}, MatchCase{"packet.type != [Access-Reject]", "ABCDE"},
        MatchCase{"packet.type == [Access-Reject]", ""}, MatchCase{"packet.type contains Access", ""},
        MatchCase{"packet.type =~ /Access/", ""}, MatchCase{"packet.type <= Access-Reject", ""},
        MatchCase{"packet.type >= 1", ""}, MatchCase{"packet.type == Acct-Interim", ""},
        MatchCase{"packet.type == Unknown-99", "D"}, MatchCase{"packet.type == Unknown-099", ""},
        MatchCase{"packet.type == Unknown-1", ""}, MatchCase{"packet.type == Accounting-Request", "B"},
        MatchCase{"packet.type in [Access-Request, Access-Accept]", "AE"},
        MatchCase{"packet.type in [Access-Request, [Access-Reject], 10.0.0.0/8]", "A"},
        MatchCase{"packet.type in Access-Request", ""}, MatchCase{"packet.type", ""},
        // Existence, and names compared with their case.
        MatchCase{"User-Name", "ABCE"}, MatchCase{"exists NAS-Port", "AB"}, MatchCase{"user-name == \"guest-7\"", ""},
        MatchCase{"user-name == lower", "E"}, MatchCase{"User-Name == lower", ""}, MatchCase{"Attr-250", "A"},
        MatchCase{"Mikrotik-Rate-Limit", "A"}, MatchCase{"timestamp", ""},
        // AND, OR, NOT.
        MatchCase{"User-Name contains \"guest\" AND packet.type == Access-Reject", "C"},
        MatchCase{"User-Name contains \"guest\" && NOT packet.type == Access-Reject", "AE"},
        MatchCase{"NOT (NAS-Port OR Reply-Message)", "DE"}, MatchCase{"NOT Reply-Message", "ABDE"},
        MatchCase{"Nothing OR User-Name", "ABCE"}, MatchCase{"User-Name AND Nothing", ""},
        MatchCase{"NAS-Port == 5 OR NAS-Port == 10 OR packet.type == Unknown-99", "ABD"},
        MatchCase{"!(NAS-Port == 5 || NAS-Port == 10) && !User-Name", "D"}));

// Blank text, including Unicode spaces such as U+3000, U+00A0 and U+2029, is not an error: it
// compiles to a null filter.
TEST(FilterCompile, EmptyTextIsNoFilter) {
  for (std::string text : {"", "   ", "\t\n", "\u3000\u00a0 \u2029"}) {
    auto f = Compile(text);
    ASSERT_TRUE(f.has_value()) << text;
    EXPECT_EQ(*f, nullptr) << text;
    // The free function Match accepts a null filter and treats it as matching every packet, D
    // included, which has no attributes.
    for (const auto& [letter, packet] : Samples().packets) EXPECT_TRUE(Match(*f, *packet)) << letter;
  }
}

TEST(FilterCompile, KeepsTheTrimmedText) {
  struct Case {
    std::string text, raw;
  } cases[] = {
      {"  User-Name  ", "User-Name"}, {"\u3000User-Name ==\n\"x\"\u00a0\n", "User-Name ==\n\"x\""}, {"a", "a"}};
  for (const auto& c : cases) {
    auto f = Compile(c.text);
    ASSERT_TRUE(f.has_value() && *f != nullptr) << c.text;
    EXPECT_EQ((*f)->RawExpr(), c.raw);
  }
  // The printed tree is canonical: the bare word x becomes the quoted string "x", and the
  // comparison is wrapped in parentheses.
  auto f = Compile("User-Name contains x");
  EXPECT_EQ((*f)->Root().String(), "(User-Name contains \"x\")");
}

TEST(FilterCompile, ReturnsErrorsUnchangedWithTheirPosition) {
  struct Case {
    std::string text, message;
    int pos, line, col;
  } cases[] = {
      // Positions count in the trimmed text.
      {"  a b", "parse error at position 2: unexpected token identifier(\"b\")", 2, 1, 3},
      {"a ==\n b = c", "lexer error at position 8 (line 2, col 4): unexpected character '='", 8, 2, 4},
      {"(((", "parse error at position 3: unexpected token EOF, expected expression", 3, 1, 4},
      {"a \xff", "lexer error at position 2 (line 1, col 3): unexpected character '\uFFFD'", 2, 1, 3},
  };
  for (const auto& c : cases) {
    auto f = Compile(c.text);
    ASSERT_FALSE(f.has_value()) << c.text;
    EXPECT_EQ(f.error().Message(), c.message);
    // Lexer errors and parse errors alike carry ErrorKind::Parse; only the message text tells them
    // apart.
    EXPECT_EQ(f.error().Kind(), util::ErrorKind::Parse);
    EXPECT_EQ(f.error().Position()->pos, c.pos);
    EXPECT_EQ(f.error().Position()->line, c.line);
    EXPECT_EQ(f.error().Position()->col, c.col);
  }
}

// Packet B has Event-Timestamp=0, so its display text falls on the 1970 epoch. The literal is
// built from StringValue, so the test does not depend on the exact date format.
TEST(FilterMatch, DatesCompareAsTheirDisplayText) {
  const auto& b = *Samples().packets.at('B');
  // Get returns null when the packet lacks the attribute, hence the check before StringValue.
  const radius::AVP* ts = b.Get("Event-Timestamp");
  ASSERT_NE(ts, nullptr);
  auto f = Compile("Event-Timestamp == \"" + ts->StringValue() + "\" AND Event-Timestamp contains \"1970\"",
                   Samples().dict.get());
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(Matching(**f), "B");
}

// Packets decoded with one dictionary, filter compiled against another that
// spells the names alike: the interned names differ, the bytes decide.
TEST(FilterMatch, NamesOfAnotherDictionaryMatchByText) {
  // A second dictionary that defines only these two names, with the same codes (1 and 4) and types
  // as the sample dictionary. Names interned in it cannot be the same objects as the packets'
  // names.
  radius::Dictionary other;
  other.AddAttr({.Name = "User-Name", .Type = 1, .DataType = radius::AttrType::String});
  other.AddAttr({.Name = "NAS-IP-Address", .Type = 4, .DataType = radius::AttrType::IPAddr});
  auto f = Compile("User-Name contains \"guest\" AND NAS-IP-Address in 10.0.0.0/8", &other);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(Matching(**f), "AE");
}

// Builds a chain of 49,999 OR terms, "NAS-Port == 1" up to "NAS-Port == 49999". Both samples with
// a NAS-Port, A (5) and B (10), fall in that range, so the letters must be "AB", just as with one
// short term.
TEST(FilterMatch, LongChainsMatchLikeShortOnes) {
  std::string expr = "NAS-Port == 1";
  for (int i = 2; i < 50000; ++i) expr += " OR NAS-Port == " + std::to_string(i);
  auto f = Compile(expr, Samples().dict.get());
  ASSERT_TRUE(f.has_value()) << f.error().Message();
  EXPECT_EQ(Matching(**f), "AB");
}

TEST(FilterMatch, OneFilterServesManyThreads) {
  auto f = Compile("User-Name =~ /(?i)^gu/ AND NOT NAS-IP-Address in 10.0.0.0/24 OR User-Name contains \"bob\"",
                   Samples().dict.get());
  ASSERT_TRUE(f.has_value());
  const std::string expected = Matching(**f);
  EXPECT_EQ(expected, "BCE");
  // Each thread writes only its own element, so the threads share no string. An element that stays
  // empty means all 2,000 runs in that thread gave the expected letters.
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        std::string got = Matching(**f);
        if (got != expected) seen[t] = got;
      }
    });
  }
  // All threads are joined before seen is read, so every write is visible to the checks below.
  for (auto& th : threads) th.join();
  for (const auto& s : seen) EXPECT_EQ(s, "");
}

}  // namespace
}  // namespace vexlon::filter

namespace vexlon::filter {
namespace {

using transaction::Outcome;
using transaction::PacketFacts;
using transaction::Role;

// The transaction fields test what the tracker says of a packet: a request,
// its retransmission, an answer 42.5 ms later, a duplicate, an unmatched
// answer, and a request that timed out. Without facts they match nothing.
TEST(MatchTransactionFields, TestWhatTheTrackerSays) {
  // Only the facts change between subjects; one sample packet is enough because these fields read
  // the facts, not the attributes.
  const auto& packet = *testing::Samples().packets.begin()->second;
  // A negative latency_ms leaves latency unset. Otherwise the Duration is built from milliseconds
  // times 1e6, so 42.5 gives 42,500,000.
  auto facts = [](Role role, Outcome outcome = Outcome::Pending, double latency_ms = -1) {
    PacketFacts f;
    f.role = role;
    f.outcome = outcome;
    if (latency_ms >= 0) f.latency = util::Duration(static_cast<int64_t>(latency_ms * 1e6));
    return f;
  };
  const std::vector<std::pair<std::string, PacketFacts>> subjects = {
      {"request", facts(Role::Request, Outcome::Answered, 42.5)},
      {"rtx", facts(Role::Retransmission, Outcome::Answered, 42.5)},
      {"answer", facts(Role::Answer, Outcome::Pending, 42.5)},
      {"duplicate", facts(Role::Duplicate)},
      {"unmatched", facts(Role::Unmatched)},
      {"timed out", facts(Role::Request, Outcome::Unanswered)},
  };
  // Expected names are listed in subjects order. The request and rtx subjects carry a 42.5 latency
  // too, yet only answer matches packet.latency, so by these rows the field is set only for the
  // Answer role. 42.5 > 42 holds, and 42.5 < 42 does not.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"packet.retransmission", "rtx"},
      {"packet.duplicate", "duplicate"},
      {"packet.unmatched", "unmatched"},
      {"packet.unanswered", "timed out"},
      {"packet.unanswered == false", "request,rtx,answer,duplicate,unmatched"},
      {"NOT packet.retransmission AND packet.latency", "answer"},
      {"packet.latency > 42", "answer"},  // whole milliseconds in the text; the latency is exact
      {"packet.latency >= 42", "answer"},
      {"packet.latency < 42", ""},
      {"packet.latency > 100 OR packet.unmatched", "unmatched"},
  };
  for (const auto& [expr, expected] : cases) {
    auto f = Compile(expr, testing::Samples().dict.get());
    ASSERT_TRUE(f.has_value()) << expr << ": " << f.error().Message();
    std::string got;
    for (const auto& [name, subject] : subjects) {
      // The second argument points to the facts; Match(packet) with no facts is the other form.
      if (!(*f)->Match(packet, &subject)) continue;
      if (!got.empty()) got += ",";
      got += name;
    }
    EXPECT_EQ(got, expected) << expr;
    // Without facts, every expression must fail except the "== false" rows, which this check
    // leaves unchecked.
    EXPECT_FALSE((*f)->Match(packet) && expr.find("== false") == std::string::npos) << expr << " without facts";
  }
}

}  // namespace
}  // namespace vexlon::filter

namespace vexlon::filter {
namespace {

using transaction::PacketChecks;
using transaction::PacketFacts;
using transaction::Verdict;

// What the shared secret proves of a packet, and its hygiene flags.
TEST(MatchCheckFields, TestVerdictsAndFlags) {
  // These fields read PacketFacts::checks, not the packet, so a single sample serves for all four
  // subjects.
  const auto& packet = *testing::Samples().packets.begin()->second;
  // warnings is a bit set; the bare request subject ORs two flags together, and its text matches
  // both of them.
  auto facts = [](Verdict authenticator, Verdict message_authenticator, uint8_t warnings) {
    PacketFacts f;
    f.checks = PacketChecks{authenticator, message_authenticator, warnings};
    return f;
  };
  const std::vector<std::pair<std::string, PacketFacts>> subjects = {
      {"signed", facts(Verdict::Valid, Verdict::Absent, 0)},
      {"forged", facts(Verdict::Valid, Verdict::Invalid, transaction::kMessageAuthenticatorNotFirst)},
      {"no secret", facts(Verdict::Unverifiable, Verdict::Absent, transaction::kAnswerWithoutMessageAuthenticator)},
      {"bare request", facts(Verdict::NotChecked, Verdict::Absent,
                             transaction::kAccessRequestWithoutMessageAuthenticator |
                                 transaction::kProxyStateWithoutMessageAuthenticator)},
  };
  // packet.authentic holds only for a Valid authenticator with nothing Invalid, as the "forged"
  // subject shows. packet.warning tests the warnings' text, so contains ignores case
  // ("proxy-state"). Like other fields, != is false for signed, which has no warning.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"packet.authentic", "signed"},
      {"packet.forged", "forged"},
      {"packet.authentic == false", "forged,no secret,bare request"},
      {"packet.warning", "forged,no secret,bare request"},
      {"packet.warning contains \"proxy-state\"", "bare request"},
      {"packet.warning == \"Access answer without Message-Authenticator\"", "no secret"},
      {"packet.warning != \"Access answer without Message-Authenticator\"", "forged,bare request"},
      {"packet.warning =~ /not the first/", "forged"},
      {"NOT packet.warning", "signed"},
  };
  for (const auto& [expr, expected] : cases) {
    auto f = Compile(expr, testing::Samples().dict.get());
    ASSERT_TRUE(f.has_value()) << expr << ": " << f.error().Message();
    std::string got;
    for (const auto& [name, subject] : subjects) {
      if (!(*f)->Match(packet, &subject)) continue;
      if (!got.empty()) got += ",";
      got += name;
    }
    EXPECT_EQ(got, expected) << expr;
  }
}

}  // namespace
}  // namespace vexlon::filter
