/*
 * Tests the filter lexer through its public calls: Tokenize returns either a token vector ending
 * in Eof or a Parse error, and after a failure Tokens() still holds what was read, ending with the
 * error token. Parameterized suites check whole token streams by kind and value, exact positions,
 * and error messages with the positions they report. Plain tests check TokenType display names,
 * which types count as comparisons, Token::String text, that a failure in one Lexer does not
 * affect another, and a long input. Kv and KindsAndValues drop positions, so stream cases can be
 * written without them.
 */
#include "filter/lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexlon::filter {
namespace {

using TT = TokenType;

// A token's kind and value, the part of a token stream most cases check.
struct Kv {
  TT type;
  std::string value;
  // The defaulted equality compares type, then value, so EXPECT_EQ on two vectors of Kv fails on
  // any differing, missing or extra token.
  friend bool operator==(const Kv&, const Kv&) = default;
  // gtest calls this when printing a failed comparison. It builds a Token with zero positions only
  // to reuse Token::String, so failures print in the same form that TextForms checks.
  friend void PrintTo(const Kv& k, std::ostream* os) { *os << Token{k.type, k.value, 0, 0, 0}.String(); }
};

// Keeps the order and count of the tokens and drops Pos, Line and Col. An Eof token is copied like
// any other, which is why every expected list ends with one.
std::vector<Kv> KindsAndValues(const std::vector<Token>& tokens) {
  std::vector<Kv> out;
  for (const Token& t : tokens) out.push_back({t.Type, t.Value});
  return out;
}

struct StreamCase {
  std::string input;
  std::vector<Kv> tokens;  // EOF included
  // Printing only the input makes each generated case name show the expression that failed.
  friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.input; }
};

class TokenStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(TokenStream, Lexes) {
  const auto& c = GetParam();
  Lexer lexer(c.input);
  auto tokens = lexer.Tokenize();
  // Stops the case before the value is dereferenced when lexing failed, and adds the lexer's
  // message to the failure output.
  ASSERT_TRUE(tokens.has_value()) << tokens.error().Message();
  EXPECT_EQ(KindsAndValues(*tokens), c.tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, TokenStream,
    ::testing::Values(
        StreamCase{"", {{TT::Eof, ""}}},
        StreamCase{"User-Name==\"guest\"",
                   {{TT::Ident, "User-Name"}, {TT::Eq, "=="}, {TT::String, "guest"}, {TT::Eof, ""}}},
        StreamCase{"User-Name contains \"guest\" AND packet.type == Access-Reject",
                   {{TT::Ident, "User-Name"},
                    {TT::Contains, "contains"},
                    {TT::String, "guest"},
                    {TT::And, "AND"},
                    {TT::Ident, "packet.type"},
                    {TT::Eq, "=="},
                    {TT::Ident, "Access-Reject"},
                    {TT::Eof, ""}}},
        StreamCase{"A and b OR c && d || e",
                   {{TT::Ident, "A"},
                    {TT::And, "and"},
                    {TT::Ident, "b"},
                    {TT::Or, "OR"},
                    {TT::Ident, "c"},
                    {TT::And, "&&"},
                    {TT::Ident, "d"},
                    {TT::Or, "||"},
                    {TT::Ident, "e"},
                    {TT::Eof, ""}}},
        StreamCase{"!x", {{TT::Not, "!"}, {TT::Ident, "x"}, {TT::Eof, ""}}},
        StreamCase{"== != < <= > >= =~ ( ) [ ] ,",
                   {{TT::Eq, "=="},
                    {TT::Neq, "!="},
                    {TT::Lt, "<"},
                    {TT::Lte, "<="},
                    {TT::Gt, ">"},
                    {TT::Gte, ">="},
                    {TT::Match, "=~"},
                    {TT::LParen, "("},
                    {TT::RParen, ")"},
                    {TT::LBracket, "["},
                    {TT::RBracket, "]"},
                    {TT::Comma, ","},
                    {TT::Eof, ""}}},
        StreamCase{"a<b>=c!d",
                   {{TT::Ident, "a"},
                    {TT::Lt, "<"},
                    {TT::Ident, "b"},
                    {TT::Gte, ">="},
                    {TT::Ident, "c"},
                    {TT::Not, "!"},
                    {TT::Ident, "d"},
                    {TT::Eof, ""}}},
        // Keywords in any case keep the letters as written.
        StreamCase{"in Or aNd not EXISTS Between contains timestamp",
                   {{TT::In, "in"},
                    {TT::Or, "Or"},
                    {TT::And, "aNd"},
                    {TT::Not, "not"},
                    {TT::Exists, "EXISTS"},
                    {TT::Between, "Between"},
                    {TT::Contains, "contains"},
                    {TT::Timestamp, "timestamp"},
                    {TT::Eof, ""}}},
        // Upper-casing dotless i and long s gives I and S, so these are keywords too.
        StreamCase{"\u0131n exi\u017Fts", {{TT::In, "\u0131n"}, {TT::Exists, "exi\u017Fts"}, {TT::Eof, ""}}},
        // Words that merely contain keywords, or have inner hyphens and dots, are identifiers.
        StreamCase{"index ORder Acct-Status-Type packet.type _x9 and-or",
                   {{TT::Ident, "index"},
                    {TT::Ident, "ORder"},
                    {TT::Ident, "Acct-Status-Type"},
                    {TT::Ident, "packet.type"},
                    {TT::Ident, "_x9"},
                    {TT::Ident, "and-or"},
                    {TT::Eof, ""}}},
        // Letters and decimal digits of any script.
        StreamCase{"Ünïcödé-名前 x\u0663", {{TT::Ident, "Ünïcödé-名前"}, {TT::Ident, "x\u0663"}, {TT::Eof, ""}}},
        // Strings: both quote kinds, the known escapes, unknown escapes kept as written.
        StreamCase{"'say \"hi\"' \"it's\"", {{TT::String, "say \"hi\""}, {TT::String, "it's"}, {TT::Eof, ""}}},
        StreamCase{
            R"("a\"b" 'c\'d' "e\\f" "g\nh\ti")",
            {{TT::String, "a\"b"}, {TT::String, "c'd"}, {TT::String, "e\\f"}, {TT::String, "g\nh\ti"}, {TT::Eof, ""}}},
        StreamCase{R"("C:\temp" "C:\Temp" 'x\"y' "\'")",
                   {{TT::String, "C:\temp"},
                    {TT::String, "C:\\Temp"},
                    {TT::String, "x\"y"},
                    {TT::String, "'"},
                    {TT::Eof, ""}}},
        StreamCase{"\"line\nbreak\"", {{TT::String, "line\nbreak"}, {TT::Eof, ""}}},
        // Regex patterns pass escapes through unchanged and take no trailing flags.
        StreamCase{"/^guest/", {{TT::Regex, "^guest"}, {TT::Eof, ""}}},
        StreamCase{R"(/a\/b/ /\d+/)", {{TT::Regex, R"(a\/b)"}, {TT::Regex, R"(\d+)"}, {TT::Eof, ""}}},
        StreamCase{"/abc/i", {{TT::Regex, "abc"}, {TT::Ident, "i"}, {TT::Eof, ""}}},
        StreamCase{"//", {{TT::Regex, ""}, {TT::Eof, ""}}},
        // Numbers, addresses and networks.
        StreamCase{"3600 1.5 10.0.1 10.0.0.1 10.0.0.0/24 2001:0:0::1 2001::/16 1.2.3.4.5",
                   {{TT::Number, "3600"},
                    {TT::Number, "1.5"},
                    {TT::Number, "10.0.1"},
                    {TT::IPAddr, "10.0.0.1"},
                    {TT::CIDR, "10.0.0.0/24"},
                    {TT::IPAddr, "2001:0:0::1"},
                    {TT::CIDR, "2001::/16"},
                    {TT::IPAddr, "1.2.3.4.5"},
                    {TT::Eof, ""}}},
        StreamCase{"1.2.3.4/8/8 5abc", {{TT::CIDR, "1.2.3.4/8/8"}, {TT::Ident, "5abc"}, {TT::Eof, ""}}},
        // IPv6 addresses and prefixes with hex letters, or a leading colon.
        StreamCase{"2001:db8::1 fe80::/10 ::1 :: ::ffff:10.0.0.1 2001:DB8:0:0:0:0:0:1 dead:beef::1/64 2a00:1450::",
                   {{TT::IPAddr, "2001:db8::1"},
                    {TT::CIDR, "fe80::/10"},
                    {TT::IPAddr, "::1"},
                    {TT::IPAddr, "::"},
                    {TT::IPAddr, "::ffff:10.0.0.1"},
                    {TT::IPAddr, "2001:DB8:0:0:0:0:0:1"},
                    {TT::CIDR, "dead:beef::1/64"},
                    {TT::IPAddr, "2a00:1450::"},
                    {TT::Eof, ""}}},
        StreamCase{"NAS-IPv6-Address==2001:db8::1&&x in fe80::/10",
                   {{TT::Ident, "NAS-IPv6-Address"},
                    {TT::Eq, "=="},
                    {TT::IPAddr, "2001:db8::1"},
                    {TT::And, "&&"},
                    {TT::Ident, "x"},
                    {TT::In, "in"},
                    {TT::CIDR, "fe80::/10"},
                    {TT::Eof, ""}}},
        // Hex words that are no address stay identifiers.
        StreamCase{"face dead-beef add cafe.babe",
                   {{TT::Ident, "face"},
                    {TT::Ident, "dead-beef"},
                    {TT::Ident, "add"},
                    {TT::Ident, "cafe.babe"},
                    {TT::Eof, ""}}},
        // Digits followed by letters or a hyphen begin a name.
        StreamCase{"3GPP-IMSI == \"001\" 3GPP-RAT-Type 3GPP2-Foo 10-20 1e5 3_x 7",
                   {{TT::Ident, "3GPP-IMSI"},
                    {TT::Eq, "=="},
                    {TT::String, "001"},
                    {TT::Ident, "3GPP-RAT-Type"},
                    {TT::Ident, "3GPP2-Foo"},
                    {TT::Ident, "10-20"},
                    {TT::Ident, "1e5"},
                    {TT::Ident, "3_x"},
                    {TT::Number, "7"},
                    {TT::Eof, ""}}},
        // Unicode white space separates tokens.
        StreamCase{"a\u00A0b\u3000c\u2028d\te\r\nf\u0085g",
                   {{TT::Ident, "a"},
                    {TT::Ident, "b"},
                    {TT::Ident, "c"},
                    {TT::Ident, "d"},
                    {TT::Ident, "e"},
                    {TT::Ident, "f"},
                    {TT::Ident, "g"},
                    {TT::Eof, ""}}},
        // Invalid UTF-8 inside a string reads as U+FFFD.
        StreamCase{"\"a\xff\"", {{TT::String, "a\uFFFD"}, {TT::Eof, ""}}}));

// Holds whole Tokens rather than Kv, so Token's own equality also compares the byte offset, line
// and column of each one.
struct PositionCase {
  std::string input;
  std::vector<Token> tokens;
  friend void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.input; }
};

class TokenPositions : public ::testing::TestWithParam<PositionCase> {};

TEST_P(TokenPositions, CountBytesLinesAndCharacters) {
  // Tokenize is called on a temporary Lexer; only the returned value is used, so nothing refers to
  // the Lexer afterwards.
  auto tokens = Lexer(GetParam().input).Tokenize();
  ASSERT_TRUE(tokens.has_value()) << tokens.error().Message();
  EXPECT_EQ(*tokens, GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, TokenPositions,
    ::testing::Values(
        PositionCase{"   \t", {{TT::Eof, "", 4, 1, 5}}},
        PositionCase{
            "a == 1",
            {{TT::Ident, "a", 0, 1, 1}, {TT::Eq, "==", 2, 1, 3}, {TT::Number, "1", 5, 1, 6}, {TT::Eof, "", 6, 1, 7}}},
        // Pos counts bytes across lines; Line and Col restart per line, Col in characters.
        PositionCase{"ä == 1\n  AND é",
                     {{TT::Ident, "ä", 0, 1, 1},
                      {TT::Eq, "==", 3, 1, 3},
                      {TT::Number, "1", 6, 1, 6},
                      {TT::And, "AND", 10, 2, 3},
                      {TT::Ident, "é", 14, 2, 7},
                      {TT::Eof, "", 16, 2, 8}}},
        // A newline inside a string moves the column on, not the line.
        PositionCase{"\"a\nb\" x", {{TT::String, "a\nb", 0, 1, 1}, {TT::Ident, "x", 6, 1, 7}, {TT::Eof, "", 7, 1, 8}}},
        PositionCase{"\n\nx", {{TT::Ident, "x", 2, 3, 1}, {TT::Eof, "", 3, 3, 2}}}));

struct ErrorCase {
  std::string input;
  // The comparison is on the exact text, so any change to the position format or wording breaks
  // these cases.
  std::string message;     // the whole error text
  std::vector<Kv> tokens;  // what was read, the error token last
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.input; }
};

class LexerErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LexerErrors, StopAtTheFirstOne) {
  const auto& c = GetParam();
  Lexer lexer(c.input);
  auto tokens = lexer.Tokenize();
  // Only failures belong in this suite, so input that lexes successfully fails the case here.
  ASSERT_FALSE(tokens.has_value());
  EXPECT_EQ(tokens.error().Message(), c.message);
  EXPECT_EQ(tokens.error().Kind(), util::ErrorKind::Parse);
  // Tokens() is read from the same Lexer after Tokenize fails. This checks that the tokens before
  // the error are kept and that the error token comes last.
  EXPECT_EQ(KindsAndValues(lexer.Tokens()), c.tokens);
  // Every expected list here ends with an Error token, so back() refers to that token.
  const Token& last = lexer.Tokens().back();
  // The error's reported position must equal the error token's Pos, Line and Col, so the message's
  // numbers and the token stream stay consistent.
  EXPECT_EQ(tokens.error().Position()->pos, last.Pos);
  EXPECT_EQ(tokens.error().Position()->line, last.Line);
  EXPECT_EQ(tokens.error().Position()->col, last.Col);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, LexerErrors,
    ::testing::Values(
        ErrorCase{"User-Name = guest",
                  "lexer error at position 10 (line 1, col 11): unexpected character '='",
                  {{TT::Ident, "User-Name"}, {TT::Error, "unexpected character '='"}}},
        ErrorCase{"!~",
                  "lexer error at position 1 (line 1, col 2): unexpected character '~'",
                  {{TT::Not, "!"}, {TT::Error, "unexpected character '~'"}}},
        ErrorCase{"a & b",
                  "lexer error at position 2 (line 1, col 3): unexpected character '&'",
                  {{TT::Ident, "a"}, {TT::Error, "unexpected character '&'"}}},
        ErrorCase{"|",
                  "lexer error at position 0 (line 1, col 1): unexpected character '|'",
                  {{TT::Error, "unexpected character '|'"}}},
        ErrorCase{"-1",
                  "lexer error at position 0 (line 1, col 1): unexpected character '-'",
                  {{TT::Error, "unexpected character '-'"}}},
        ErrorCase{"$",
                  "lexer error at position 0 (line 1, col 1): unexpected character '$'",
                  {{TT::Error, "unexpected character '$'"}}},
        ErrorCase{"a\x01",
                  "lexer error at position 1 (line 1, col 2): unexpected character '\\x01'",
                  {{TT::Ident, "a"}, {TT::Error, "unexpected character '\\x01'"}}},
        ErrorCase{"\\",
                  "lexer error at position 0 (line 1, col 1): unexpected character '\\\\'",
                  {{TT::Error, "unexpected character '\\\\'"}}},
        // Invalid UTF-8 reads as U+FFFD, one byte wide.
        ErrorCase{"ab \xc3",
                  "lexer error at position 3 (line 1, col 4): unexpected character '\uFFFD'",
                  {{TT::Ident, "ab"}, {TT::Error, "unexpected character '\uFFFD'"}}},
        ErrorCase{"\"abc",
                  "lexer error at position 0 (line 1, col 1): unterminated string",
                  {{TT::Error, "unterminated string"}}},
        ErrorCase{"\"abc\\",
                  "lexer error at position 0 (line 1, col 1): unterminated string",
                  {{TT::Error, "unterminated string"}}},
        ErrorCase{"x == 'it\"s",
                  "lexer error at position 5 (line 1, col 6): unterminated string",
                  {{TT::Ident, "x"}, {TT::Eq, "=="}, {TT::Error, "unterminated string"}}},
        ErrorCase{"/abc",
                  "lexer error at position 0 (line 1, col 1): unterminated regex",
                  {{TT::Error, "unterminated regex"}}},
        ErrorCase{"/abc\\",
                  "lexer error at position 0 (line 1, col 1): unterminated regex",
                  {{TT::Error, "unterminated regex"}}},
        ErrorCase{"10/8",
                  "lexer error at position 2 (line 1, col 3): unterminated regex",
                  {{TT::Number, "10"}, {TT::Error, "unterminated regex"}}},
        // Colons that make no IPv6 address.
        ErrorCase{"abc:def",
                  "lexer error at position 3 (line 1, col 4): unexpected character ':'",
                  {{TT::Ident, "abc"}, {TT::Error, "unexpected character ':'"}}},
        ErrorCase{":1",
                  "lexer error at position 0 (line 1, col 1): unexpected character ':'",
                  {{TT::Error, "unexpected character ':'"}}},
        ErrorCase{":::1",
                  "lexer error at position 0 (line 1, col 1): unexpected character ':'",
                  {{TT::Error, "unexpected character ':'"}}},
        // A multi-byte character adds its width to the position, one to the column.
        ErrorCase{"名 ==\n  é = 1",
                  "lexer error at position 12 (line 2, col 5): unexpected character '='",
                  {{TT::Ident, "名"}, {TT::Eq, "=="}, {TT::Ident, "é"}, {TT::Error, "unexpected character '='"}}}));

// The list index is the enum value, so this test fixes the order of the 29 TokenType enumerators
// from Eof (0) to Timestamp (28).
TEST(FilterTokenType, DisplayNames) {
  const std::vector<std::string> names = {"EOF",  "error",      "identifier", "string",   "number",   "regex",
                                          "CIDR", "IP address", "duration",   "==",       "!=",       "<",
                                          "<=",   ">",          ">=",         "contains", "=~",       "in",
                                          "AND",  "OR",         "NOT",        "(",        ")",        "[",
                                          "]",    ",",          "exists",     "between",  "timestamp"};
  // The static_cast goes from position in the list to enumerator, so reordering the enum breaks
  // this test even if every name stays correct.
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(TokenTypeString(static_cast<TokenType>(i)), names[i]) << i;
  }
  // Values outside 0..28, including negative ones, print as "Token(N)" with the number in decimal.
  EXPECT_EQ(TokenTypeString(static_cast<TokenType>(29)), "Token(29)");
  EXPECT_EQ(TokenTypeString(static_cast<TokenType>(-1)), "Token(-1)");
}

TEST(FilterTokenType, ComparisonOperatorsAreOneBlock) {
  // Values 9 through 17 are ==, !=, <, <=, >, >=, contains, =~ and in, so contains, match and in
  // count as comparison operators along with the six relational ones.
  for (int i = 0; i <= 28; ++i) {
    EXPECT_EQ(IsComparisonOp(static_cast<TokenType>(i)), i >= 9 && i <= 17) << i;
  }
}

// Eof prints only its name, and Error prints its message unquoted in parentheses. Every other type
// prints its name followed by its value in quotes. Inside the quotes, a quote and a backslash get
// a backslash, a newline becomes \n and byte 0x7f becomes \x7f, while multi-byte UTF-8 such as ï
// is kept as written.
TEST(FilterToken, TextForms) {
  struct Case {
    Token token;
    std::string text;
  } cases[] = {
      {{TT::Eof, "", 3, 1, 4}, "EOF"},
      {{TT::Error, "unterminated string", 0, 1, 1}, "error(unterminated string)"},
      {{TT::Ident, "User-Name", 0, 1, 1}, "identifier(\"User-Name\")"},
      {{TT::RParen, ")", 0, 1, 1}, ")(\")\")"},
      {{TT::String, "say \"hi\"\\\n\x7f", 0, 1, 1}, "string(\"say \\\"hi\\\"\\\\\\n\\x7f\")"},
      {{TT::And, "&&", 0, 1, 1}, "AND(\"&&\")"},
      {{TT::String, "naïve", 0, 1, 1}, "string(\"naïve\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.token.String(), c.text);
}

// A failed Tokenize in one Lexer must leave nothing that changes another Lexer's result. "a == b"
// gives exactly a, ==, b and Eof.
TEST(FilterLexer, KeepsNothingBetweenExpressions) {
  Lexer bad("a = b");
  ASSERT_FALSE(bad.Tokenize().has_value());
  Lexer good("a == b");
  auto tokens = good.Tokenize();
  ASSERT_TRUE(tokens.has_value());
  EXPECT_EQ(tokens->size(), 4u);
}

// Each repetition of "a == \"x\" AND " is 13 bytes and four tokens. 20000 repetitions plus "b" and
// Eof give 80002 tokens, and Eof's Pos equals the total length of 260001 bytes.
TEST(FilterLexer, LongInputIsLinear) {
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "a == \"x\" AND ";
  input += "b";
  auto tokens = Lexer(input).Tokenize();
  ASSERT_TRUE(tokens.has_value());
  EXPECT_EQ(tokens->size(), 80002u);
  EXPECT_EQ(tokens->back().Pos, static_cast<int>(input.size()));
}

}  // namespace
}  // namespace vexlon::filter
