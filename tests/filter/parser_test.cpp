/*
 * Checks the parser on its own: Parse turns filter text into a node tree or an error, and the
 * tree's String() prints a fully parenthesised form that the tests compare. One parameterized
 * table maps inputs to printed trees, and another maps bad inputs to exact messages with offset,
 * line and column. The remaining tests cover the kMaxNesting depth limit, very long left-grouped
 * chains, keyword and symbol operators, the typed value nodes, and regexes that RE2 refuses for
 * size.
 */
#include "filter/parser.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vexlon::filter {
namespace {

// One row: the filter text and the canonical tree String() must print for it.
struct TreeCase {
  std::string input;
  std::string tree;
  // Makes gtest name a failing row by its input text.
  friend void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.input; }
};

class ParseTree : public ::testing::TestWithParam<TreeCase> {};

// Parse returns either the root node or an error; the error's message is streamed when parsing
// fails.
TEST_P(ParseTree, PrintsAs) {
  auto root = Parse(GetParam().input);
  ASSERT_TRUE(root.has_value()) << root.error().Message();
  EXPECT_EQ((*root)->String(), GetParam().tree);
}

// The rows show these rules. A bare name becomes an exists test. Keywords ignore case (EXISTS,
// and), but the lowercase word timestamp is its own token, while TimeStamp stays a name. Bare
// words and single-quoted text print as double-quoted strings, and numbers keep their digits as
// typed, so 007 stays 007. Lists may hold other lists.
INSTANTIATE_TEST_SUITE_P(
    Filter, ParseTree,
    ::testing::Values(
        TreeCase{"User-Name", "(exists User-Name)"}, TreeCase{"exists User-Name", "(exists User-Name)"},
        TreeCase{"EXISTS Framed-IP-Address", "(exists Framed-IP-Address)"},
        TreeCase{"Acct-Session-Time > 3600", "(Acct-Session-Time > 3600)"},
        TreeCase{"packet.type in [Access-Request, Access-Reject]",
                 "(packet.type in [\"Access-Request\", \"Access-Reject\"])"},
        TreeCase{"packet.type == Access-Reject", "(packet.type == \"Access-Reject\")"},
        TreeCase{"packet.type == \"Access-Reject\"", "(packet.type == \"Access-Reject\")"},
        TreeCase{"Acct-Status-Type == Start", "(Acct-Status-Type == \"Start\")"},
        TreeCase{"NAS-Port == 5", "(NAS-Port == 5)"}, TreeCase{"NAS-Port == 007", "(NAS-Port == 007)"},
        TreeCase{"User-Name contains 5", "(User-Name contains 5)"},
        TreeCase{"NAS-IP-Address in \"x\"", "(NAS-IP-Address in \"x\")"}, TreeCase{"timestamp > 5", "(timestamp > 5)"},
        TreeCase{"TimeStamp", "(exists TimeStamp)"}, TreeCase{"a != 1", "(a != 1)"},
        TreeCase{"a < 1 OR a <= 2 OR a >= 3", "(((a < 1) OR (a <= 2)) OR (a >= 3))"},
        TreeCase{"a =~ /^gu\\/x/", "(a =~ /^gu\\/x/)"},
        TreeCase{"a == \"say \\\"hi\\\"\\n\"", "(a == \"say \\\"hi\\\"\\n\")"}, TreeCase{"a == 'x'", "(a == \"x\")"},
        TreeCase{"a == \"and\"", "(a == \"and\")"}, TreeCase{"a == 10.0.0.1", "(a == 10.0.0.1)"},
        TreeCase{"a in 10.0.0.5/24", "(a in 10.0.0.5/24)"}, TreeCase{"a == 2001:0:0::1", "(a == 2001:0:0::1)"},
        TreeCase{"a in 2001::/16", "(a in 2001::/16)"}, TreeCase{"a in []", "(a in [])"},
        TreeCase{"a in [1, [2, 3]]", "(a in [1, [2, 3]])"},
        TreeCase{"a in [1, \"x\", y, 10.0.0.1, 10.0.0.0/8, /r/]",
                 "(a in [1, \"x\", \"y\", 10.0.0.1, 10.0.0.0/8, /r/])"},
        // Precedence: NOT over AND over OR; chains group from the left.
        TreeCase{"a OR b AND c", "((exists a) OR ((exists b) AND (exists c)))"},
        TreeCase{"a AND b OR c", "(((exists a) AND (exists b)) OR (exists c))"},
        TreeCase{"a AND b AND c", "(((exists a) AND (exists b)) AND (exists c))"},
        TreeCase{"a OR b OR c", "(((exists a) OR (exists b)) OR (exists c))"},
        TreeCase{"NOT a AND b", "((NOT (exists a)) AND (exists b))"}, TreeCase{"NOT NOT a", "(NOT (NOT (exists a)))"},
        TreeCase{"!a || b && !c", "((NOT (exists a)) OR ((exists b) AND (NOT (exists c))))"},
        TreeCase{"NOT packet.type == Access-Reject", "(NOT (packet.type == \"Access-Reject\"))"},
        TreeCase{"NOT (a OR b)", "(NOT ((exists a) OR (exists b)))"},
        TreeCase{"(a OR b) AND c", "(((exists a) OR (exists b)) AND (exists c))"},
        TreeCase{"a AND (b AND c)", "((exists a) AND ((exists b) AND (exists c)))"}, TreeCase{"((a))", "(exists a)"},
        TreeCase{"a && b and c AND d", "((((exists a) AND (exists b)) AND (exists c)) AND (exists d))"},
        TreeCase{"a\n  AND\tb", "((exists a) AND (exists b))"}));

// One error row: the input, the full message, and the offset, line and 1-based column where
// parsing stopped.
struct ErrorCase {
  std::string input;
  std::string message;
  int pos, line, col;
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.input; }
};

class ParseErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each error points at the token that stopped parsing. For a bad value, it points at the value's
// first character, e.g. offset 13 in "User-Name == 1.5".
TEST_P(ParseErrors, ReportTheTokenWhereParsingStopped) {
  const auto& c = GetParam();
  auto root = Parse(c.input);
  // If the bad input parses after all, the tree it produced is printed to show what was accepted.
  ASSERT_FALSE(root.has_value()) << (*root)->String();
  EXPECT_EQ(root.error().Message(), c.message);
  EXPECT_EQ(root.error().Kind(), util::ErrorKind::Parse);
  EXPECT_EQ(root.error().Position()->pos, c.pos);
  EXPECT_EQ(root.error().Position()->line, c.line);
  EXPECT_EQ(root.error().Position()->col, c.col);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, ParseErrors,
    ::testing::Values(
        ErrorCase{"", "parse error at position 0: unexpected token EOF, expected expression", 0, 1, 1},
        ErrorCase{"exists", "parse error at position 6: expected attribute name after 'exists', got EOF", 6, 1, 7},
        ErrorCase{"exists \"x\"",
                  "parse error at position 7: expected attribute name after 'exists', got string(\"x\")", 7, 1, 8},
        ErrorCase{"exists timestamp",
                  "parse error at position 7: expected attribute name after 'exists', got timestamp(\"timestamp\")", 7,
                  1, 8},
        ErrorCase{"User-Name ==", "parse error at position 12: expected value, got EOF", 12, 1, 13},
        ErrorCase{"a b", "parse error at position 2: unexpected token identifier(\"b\")", 2, 1, 3},
        ErrorCase{"a == b == c", "parse error at position 7: unexpected token ==(\"==\")", 7, 1, 8},
        ErrorCase{"Acct-Session-Time between 1 and 5",
                  "parse error at position 18: unexpected token between(\"between\")", 18, 1, 19},
        ErrorCase{"(a OR b", "parse error at position 7: expected ')', got EOF", 7, 1, 8},
        ErrorCase{"()", "parse error at position 1: unexpected token )(\")\"), expected expression", 1, 1, 2},
        ErrorCase{"a)", "parse error at position 1: unexpected token )(\")\")", 1, 1, 2},
        ErrorCase{"\"x\" == User-Name",
                  "parse error at position 0: unexpected token string(\"x\"), expected expression", 0, 1, 1},
        ErrorCase{"a AND", "parse error at position 5: unexpected token EOF, expected expression", 5, 1, 6},
        ErrorCase{"NOT", "parse error at position 3: unexpected token EOF, expected expression", 3, 1, 4},
        ErrorCase{"a AND OR b", "parse error at position 6: unexpected token OR(\"OR\"), expected expression", 6, 1, 7},
        ErrorCase{"/x/ == a", "parse error at position 0: unexpected token regex(\"x\"), expected expression", 0, 1, 1},
        ErrorCase{"a =~ /abc/i", "parse error at position 10: unexpected token identifier(\"i\")", 10, 1, 11},
        ErrorCase{"User-Name == and", "parse error at position 13: expected value, got AND(\"and\")", 13, 1, 14},
        ErrorCase{"a == ==", "parse error at position 5: expected value, got ==(\"==\")", 5, 1, 6},
        ErrorCase{"a == (b)", "parse error at position 5: expected value, got ((\"(\")", 5, 1, 6},
        ErrorCase{"a == timestamp", "parse error at position 5: expected value, got timestamp(\"timestamp\")", 5, 1, 6},
        ErrorCase{"User-Name == 1.5", "parse error at position 13: invalid number \"1.5\": invalid syntax", 13, 1, 14},
        ErrorCase{"a == 10.0.1", "parse error at position 5: invalid number \"10.0.1\": invalid syntax", 5, 1, 6},
        ErrorCase{"a == 99999999999999999999",
                  "parse error at position 5: invalid number \"99999999999999999999\": value out of range", 5, 1, 6},
        ErrorCase{"NAS-IP-Address == 300.1.1.1", "parse error at position 18: invalid IP address \"300.1.1.1\"", 18, 1,
                  19},
        ErrorCase{"a == 010.0.0.1", "parse error at position 5: invalid IP address \"010.0.0.1\"", 5, 1, 6},
        ErrorCase{"a == 1.2.3.4.5", "parse error at position 5: invalid IP address \"1.2.3.4.5\"", 5, 1, 6},
        ErrorCase{"a == 1:2", "parse error at position 5: invalid IP address \"1:2\"", 5, 1, 6},
        ErrorCase{"NAS-IP-Address in 10.0.0.0/33",
                  "parse error at position 18: invalid CIDR \"10.0.0.0/33\": prefix length 33 out of range (0-32)", 18,
                  1, 19},
        ErrorCase{"a in 2001::/129",
                  "parse error at position 5: invalid CIDR \"2001::/129\": prefix length 129 out of range (0-128)", 5,
                  1, 6},
        ErrorCase{"a in 10.0.0.0/", "parse error at position 5: invalid CIDR \"10.0.0.0/\": bad prefix length \"\"", 5,
                  1, 6},
        ErrorCase{"a in 10.0.0.0/8/8",
                  "parse error at position 5: invalid CIDR \"10.0.0.0/8/8\": bad prefix length \"8/8\"", 5, 1, 6},
        ErrorCase{"a in 10.0.0/8", "parse error at position 5: invalid CIDR \"10.0.0/8\": bad address \"10.0.0\"", 5, 1,
                  6},
        ErrorCase{"a =~ /(ab/", "parse error at position 5: invalid regex /(ab/: missing ): (ab", 5, 1, 6},
        ErrorCase{"a =~ /x{2,1}/", "parse error at position 5: invalid regex /x{2,1}/: invalid repetition size: {2,1}",
                  5, 1, 6},
        ErrorCase{"a =~ /(?<=x)y/", "parse error at position 5: invalid regex /(?<=x)y/: invalid perl operator: (?<", 5,
                  1, 6},
        ErrorCase{"a in [1, 2,]", "parse error at position 11: expected value, got ](\"]\")", 11, 1, 12},
        ErrorCase{"a in [1 2]", "parse error at position 8: expected ',' or ']' in list, got number(\"2\")", 8, 1, 9},
        ErrorCase{"a in [1,, 2]", "parse error at position 8: expected value, got ,(\",\")", 8, 1, 9},
        ErrorCase{"a in [1", "parse error at position 7: expected ',' or ']' in list, got EOF", 7, 1, 8},
        ErrorCase{"a in [1, 1.5]", "parse error at position 9: invalid number \"1.5\": invalid syntax", 9, 1, 10},
        ErrorCase{"a ==\n  1.5", "parse error at position 7: invalid number \"1.5\": invalid syntax", 7, 2, 3},
        // Lexical errors come through with their own text.
        ErrorCase{"User-Name = guest", "lexer error at position 10 (line 1, col 11): unexpected character '='", 10, 1,
                  11}));

// Each opener form is nested up to kMaxNesting, which must parse, and then one level more, which
// must fail. The failure points at the first character of the extra opener: offset open.size() *
// kMaxNesting, which is 256 for "(" and 1024 for "NOT ". The message text puts the limit at 256.
TEST(FilterParser, RefusesNestingThatCouldExhaustTheStack) {
  struct Case {
    std::string open, close;
  } cases[] = {{"(", ")"}, {"NOT ", ""}, {"!", ""}};
  for (const auto& c : cases) {
    auto nest = [&](int depth) {
      std::string s;
      for (int i = 0; i < depth; ++i) s += c.open;
      s += "a";
      for (int i = 0; i < depth; ++i) s += c.close;
      return s;
    };
    auto ok = Parse(nest(kMaxNesting));
    EXPECT_TRUE(ok.has_value()) << c.open << ": " << ok.error().Message();
    auto deep = Parse(nest(kMaxNesting + 1));
    ASSERT_FALSE(deep.has_value()) << c.open;
    EXPECT_EQ(deep.error().Message(), "parse error at position " +
                                          std::to_string(static_cast<int>(c.open.size()) * kMaxNesting) +
                                          ": expression nested too deeply (more than 256 levels)");
    // Far deeper input fails the same way instead of overflowing the stack.
    EXPECT_FALSE(Parse(nest(100000)).has_value());
  }
  // Unclosed list brackets are limited as well. 100,000 of them must give an error, not a crash.
  std::string lists = "a in ";
  for (int i = 0; i < 100000; ++i) lists += '[';
  EXPECT_FALSE(Parse(lists).has_value());
}

// Builds 200,000 terms with OR and AND alternating, "a0 OR a1 AND a2 OR a3 …". Since AND binds
// tighter, the tree is an OR chain grouped from the left, with AND pairs as its right operands.
TEST(FilterParser, ChainsOfAnyLengthParsePrintAndFree) {
  std::string input = "a0";
  std::string expected = "(exists a0)";
  for (int i = 1; i < 200000; ++i) {
    input += i % 2 ? " OR a" : " AND a";
    input += std::to_string(i);
  }
  auto root = Parse(input);
  ASSERT_TRUE(root.has_value()) << root.error().Message();
  std::string text = (*root)->String();
  // Grouping from the left puts a run of opening parentheses at the start. The last term, a199999,
  // joins by OR, so the text ends with it and one closing parenthesis.
  EXPECT_TRUE(text.starts_with("((((")) << text.substr(0, 20);
  EXPECT_TRUE(text.ends_with("(exists a199999))")) << text.substr(text.size() - 40);
  // Freeing the tree here makes destroying a 200,000-term chain part of the test, not something
  // done after it.
  root->reset();
}

// NOT/!, AND/&& and OR/|| must build identical trees, compared through their printed form.
TEST(FilterParser, KeywordAndSymbolFormsGiveTheSameTree) {
  auto words = Parse("NOT a AND b OR c");
  auto symbols = Parse("!a && b || c");
  ASSERT_TRUE(words.has_value());
  ASSERT_TRUE(symbols.has_value());
  EXPECT_EQ((*words)->String(), (*symbols)->String());
}

TEST(FilterParser, ConvertsValues) {
  auto root = Parse("a in [42, 10.0.0.1, 2001:0:0::1, 10.0.0.5/24, /x/]");
  ASSERT_TRUE(root.has_value());
  // A single comparison parses to a ComparisonNode, whose Right holds the value, here a list. Each
  // item is cast by the kind its position implies.
  const auto& cmp = static_cast<const ComparisonNode&>(**root);
  ASSERT_EQ(cmp.Right->Kind(), NodeKind::List);
  const auto& items = static_cast<const ListNode&>(*cmp.Right).Items;
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(static_cast<const NumberNode&>(*items[0]).Value, 42);
  // Addresses are held in 16-byte form, IPv4 as IPv4-mapped.
  const auto& v4 = static_cast<const IPAddrNode&>(*items[1]).Value;
  EXPECT_TRUE(v4.IsV6());
  EXPECT_EQ(v4, *util::IPAddr::Parse("::ffff:10.0.0.1"));
  EXPECT_EQ(static_cast<const IPAddrNode&>(*items[2]).Value, *util::IPAddr::Parse("2001::1"));
  // Networks lose their host bits.
  const auto& net = static_cast<const CIDRNode&>(*items[3]);
  EXPECT_EQ(net.Network.ToString(), "10.0.0.0/24");
  // Raw keeps the text as typed, host bits included, while Network is the masked network.
  EXPECT_EQ(net.Raw, "10.0.0.5/24");
  const auto& re = static_cast<const RegexNode&>(*items[4]);
  EXPECT_EQ(re.Pattern, "x");
  // The regex is compiled during parsing, so a node for a valid pattern already holds a compiled
  // Regex.
  EXPECT_NE(re.Regex, nullptr);
}

TEST(FilterParser, PathologicalRegexesFailOrCompileQuickly) {
  // RE2 bounds both the size of a compiled pattern and the time to match it.
  auto huge = Parse("a =~ /((((a{100}){100}){100}){100})/");
  ASSERT_FALSE(huge.has_value());
  EXPECT_TRUE(
      huge.error().Message().starts_with("parse error at position 5: invalid regex /((((a{100}){100}){100}){100})/: "))
      << huge.error().Message();
  // Nested quantifiers are not refused in themselves; only the size limit above rejects a pattern.
  // Inline (?i) is accepted, unlike a trailing flag.
  EXPECT_TRUE(Parse("a =~ /(a+)+$/").has_value());
  EXPECT_TRUE(Parse("a =~ /(?i)^GU/").has_value());
}

}  // namespace
}  // namespace vexlon::filter
