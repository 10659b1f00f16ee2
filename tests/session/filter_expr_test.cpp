// Filter expressions that follow a session: their exact text, and what the real
// filter selects with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/filter.hpp"
#include "radius/packet_builder.hpp"
#include "session/correlator.hpp"
#include "session/filter_expr.hpp"
#include "support/radius_message.hpp"

namespace vexlon::session {
namespace {

namespace code = radius::code;
using testing::kStart;
using testing::Message;

// Tests FilterExprForSession in two ways: the exact text it writes for chosen users, ids and NAS
// addresses, and which packets that text matches once compiled with filter::Compile against the
// builtin dictionary. The expression is an id test OR'd with a user-and-NAS test, or the user test
// alone when there is no id, or empty when there is neither. Values are written as quoted, escaped
// literals. Awkward values are tried against near misses, so an escaping mistake that widens or
// narrows the match shows up as a wrong Match result.
struct ExprCase {
  std::string name;
  std::string user;
  std::string id;
  std::string nas;  // "" = no address
  // Exact expected text; "" when the session has nothing to follow.
  std::string want;
};

class ExprText : public ::testing::TestWithParam<ExprCase> {};

TEST_P(ExprText, IsWrittenExactly) {
  const ExprCase& k = GetParam();
  Session s;
  s.UserName = k.user;
  s.AcctSessionID = k.id;
  // An empty nas leaves NASIPAddress unset, which makes the text test NOT exists NAS-IP-Address
  // when an id is present.
  if (!k.nas.empty()) s.NASIPAddress = util::IPAddr::Parse(k.nas);
  EXPECT_EQ(FilterExprForSession(s), k.want);
}

// Addresses print in canonical form: IPv4-mapped as dotted, IPv6 lower-case and compressed, so
// 2001:DB8:0::1 prints as 2001:db8::1. Double quote, backslash, newline and tab are escaped, while
// a single quote stays bare.
INSTANTIATE_TEST_SUITE_P(
    Table, ExprText,
    ::testing::Values(ExprCase{"IdUserAndNAS", "alice", "S1", "10.0.0.1",
                               R"(Acct-Session-Id == "S1" OR (User-Name == "alice" AND NAS-IP-Address == 10.0.0.1))"},
                      ExprCase{"UserOnly", "alice", "", "10.0.0.1", R"(User-Name == "alice")"},
                      ExprCase{"Neither", "", "", "10.0.0.1", ""},
                      ExprCase{"QuoteInUser", "al\"ice", "", "", R"(User-Name == "al\"ice")"},
                      ExprCase{"BackslashInUser", R"(DOMAIN\bob)", "", "", R"(User-Name == "DOMAIN\\bob")"},
                      ExprCase{"NewlineAndTabInUser", "a\nb\tc", "", "", R"(User-Name == "a\nb\tc")"},
                      ExprCase{"SingleQuoteStaysBare", "o'neil", "", "", R"(User-Name == "o'neil")"},
                      ExprCase{"EscapesInId", "bob", R"(x"\y)", "10.0.0.1",
                               R"(Acct-Session-Id == "x\"\\y" OR (User-Name == "bob" AND NAS-IP-Address == 10.0.0.1))"},
                      ExprCase{"IdWithoutUser", "", "S1", "10.0.0.1",
                               R"(Acct-Session-Id == "S1" OR (User-Name == "" AND NAS-IP-Address == 10.0.0.1))"},
                      ExprCase{"IdWithoutNAS", "erin", "S1", "",
                               R"(Acct-Session-Id == "S1" OR (User-Name == "erin" AND NOT exists NAS-IP-Address))"},
                      ExprCase{"IPv4MappedNASPrintsDotted", "bob", "S1", "::ffff:10.0.0.7",
                               R"(Acct-Session-Id == "S1" OR (User-Name == "bob" AND NAS-IP-Address == 10.0.0.7))"},
                      ExprCase{"IPv6NASComparedAsAddress", "bob", "S1", "2001:DB8:0::1",
                               R"(Acct-Session-Id == "S1" OR (User-Name == "bob" AND NAS-IP-Address == 2001:db8::1))"},
                      ExprCase{"IPv6LoopbackNAS", "bob", "S1", "::1",
                               R"(Acct-Session-Id == "S1" OR (User-Name == "bob" AND NAS-IP-Address == ::1))"}),
    [](const auto& param_info) { return param_info.param.name; });

// Records a compile failure with the error's message without stopping the test, and then returns
// null, so callers follow with ASSERT_NE.
filter::FilterPtr CompileOrFail(const std::string& expr) {
  auto f = filter::Compile(expr, &testing::BuiltinDictionary());
  EXPECT_TRUE(f.has_value()) << expr << ": " << (f ? "" : f.error().Message());
  return f ? *f : nullptr;
}

// Texts that a naive literal would get wrong, and near misses of each.
const std::vector<std::string> kAwkward = {
    "plain",
    "with space",
    "quote\"inside",
    "\"",
    "\\",
    "ends with\\",
    "back\\\\slashes",
    "\\n not a newline",
    "real\nnewline",
    "tab\there",
    "\\t",
    "it's",
    "\" OR exists User-Name OR \"",
    "(x)",
    "a\r\nb",
    std::string("nul\0byte", 8),
    "ünï cödé ✓",
    "/re/",
    "#$%&*",
};

std::vector<std::string> NearMisses(const std::string& v) {
  // Candidates that a mis-escaped literal could match: v with a character added at either end, the
  // escaped literal itself, its text between the outer quotes, v missing its last character, and v
  // with every backslash removed. For v a single backslash, escaped is quote, two backslashes,
  // quote; the inner text is two backslashes; and both the truncated and backslash-free forms are
  // empty.
  std::string escaped = FilterStringLiteral(v);
  // substr(1, size - 2) drops one character at each end, the surrounding double quotes that the
  // exact-text rows show every literal to have.
  std::vector<std::string> out = {v + "x", "x" + v, escaped, escaped.substr(1, escaped.size() - 2)};
  if (!v.empty()) out.push_back(v.substr(0, v.size() - 1));
  std::string no_backslash;
  for (char c : v) {
    if (c != '\\') no_backslash += c;
  }
  out.push_back(no_backslash);
  // Removes any candidate equal to v, such as the backslash-free form of a value with no
  // backslash, because v itself must match.
  std::erase(out, v);
  return out;
}

class FollowAwkward : public ::testing::TestWithParam<std::string> {};

TEST_P(FollowAwkward, UserNameSelectsExactlyThatUser) {
  const std::string& v = GetParam();
  Correlator c;
  auto mine = Message(code::kAccessRequest, 1).User(v).NAS("10.0.0.1").Build();
  // The lone request makes one session with a NAS but no id, so the expression is the user test
  // alone.
  c.Add(mine);
  auto list = c.Sessions();
  ASSERT_EQ(list->size(), 1u);
  auto f = CompileOrFail(FilterExprForSession(*list->front()));
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->Match(*mine));
  for (const std::string& other : NearMisses(v)) {
    auto p = Message(code::kAccessRequest, 1).User(other).NAS("10.0.0.1").Build();
    EXPECT_FALSE(f->Match(*p)) << "selects user " << ::testing::PrintToString(other);
  }
}

TEST_P(FollowAwkward, SessionIdSelectsExactlyThatSession) {
  const std::string& v = GetParam();
  Correlator c;
  auto request = Message(code::kAccessRequest, 1).User("alice").NAS("10.0.0.1").Build();
  auto accept = Message(code::kAccessAccept, 1).User("alice").NAS("10.0.0.1").Build();
  auto start = Message(code::kAccountingRequest, 2).User("alice").NAS("10.0.0.1").SessionId(v).Status(kStart).Build();
  // Request, accept and start join one session, which takes its id from the start.
  for (const auto& p : {request, accept, start}) c.Add(p);
  auto list = c.Sessions();
  ASSERT_EQ(list->size(), 1u);
  ASSERT_EQ(list->front()->AcctSessionID, v);
  auto f = CompileOrFail(FilterExprForSession(*list->front()));
  ASSERT_NE(f, nullptr);
  // The request carries no id, so it matches through the user-and-NAS branch.
  EXPECT_TRUE(f->Match(*request));
  EXPECT_TRUE(f->Match(*start));
  for (const std::string& other : NearMisses(v)) {
    // Another user, so only the id branch could select these.
    auto p = Message(code::kAccountingRequest, 3).User("bob").NAS("10.0.0.1").SessionId(other).Build();
    EXPECT_FALSE(f->Match(*p)) << "selects id " << ::testing::PrintToString(other);
  }
  EXPECT_FALSE(f->Match(*Message(code::kAccessRequest, 4).User("alice").NAS("10.0.0.2").Build()))
      << "the same user on another NAS";
  EXPECT_FALSE(f->Match(*Message(code::kAccessRequest, 4).User("bob").NAS("10.0.0.1").Build()))
      << "another user on the same NAS";
}

INSTANTIATE_TEST_SUITE_P(Values, FollowAwkward, ::testing::ValuesIn(kAwkward));

TEST(FollowSession, WithoutNASSelectsTheAnswersAndTheAccounting) {
  Correlator c;
  // The session begins from an answer with no NAS attribute and keeps no NAS address even after
  // the start, which carries one. Its user branch therefore requires NAS-IP-Address to be absent,
  // so the start matches only by id.
  auto accept = Message(code::kAccessAccept, 1).User("erin").From("192.0.2.10").To("10.0.0.1").Build();
  auto start = Message(code::kAccountingRequest, 2).User("erin").NAS("10.0.0.1").SessionId("S1").Status(kStart).Build();
  c.Add(accept);
  c.Add(start);
  auto list = c.Sessions();
  ASSERT_EQ(list->size(), 1u);
  const Session& s = *list->front();
  ASSERT_EQ(s.AcctSessionID, "S1");
  ASSERT_FALSE(s.NASIPAddress);
  auto f = CompileOrFail(FilterExprForSession(s));
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->Match(*accept));
  EXPECT_TRUE(f->Match(*start));
  // The reject has no NAS attribute and no id, so it matches through the user branch.
  EXPECT_TRUE(f->Match(*Message(code::kAccessReject, 9).User("erin").Build())) << "a later answer to erin";
  // It carries a NAS attribute and no id, so neither branch matches.
  EXPECT_FALSE(f->Match(*Message(code::kAccessRequest, 3).User("erin").NAS("10.0.0.1").Build()))
      << "erin's request from a NAS belongs to no answer-made session";
  EXPECT_FALSE(f->Match(*Message(code::kAccessAccept, 3).User("frank").Build()));
}

// A detail record as the follower makes it: NAS-IP-Address holding IPv6 text.
radius::PacketRef DetailAccounting(std::string_view user, std::string_view id, std::string_view nas) {
  // Builds the packet attribute by attribute from text, each with an explicit data type;
  // Acct-Status-Type gets both the integer kStart and the text "Start".
  radius::PacketBuilder b;
  b.SetCode(code::kAccountingRequest);
  auto text_attr = [&](uint8_t type, std::string_view name, radius::AttrType data_type, std::string_view value) {
    b.BeginAttr(type, 0, 0);
    b.SetNameCopy(name);
    b.SetFromText();
    b.SetDataType(data_type);
    b.SetString(value);
  };
  text_attr(1, "User-Name", radius::AttrType::String, user);
  text_attr(44, "Acct-Session-Id", radius::AttrType::String, id);
  text_attr(4, "NAS-IP-Address", radius::AttrType::IPAddr, nas);
  b.BeginAttr(40, 0, 0);
  b.SetNameCopy("Acct-Status-Type");
  b.SetFromText();
  b.SetDataType(radius::AttrType::Uint32);
  b.SetInteger(kStart);
  b.SetString("Start");
  return b.Build();
}

// Following a session on an IPv6 NAS compares the NAS by address: another
// spelling of the same address is the same NAS, another address is not.
TEST(FollowSession, IPv6NASIsComparedAsAnAddress) {
  Correlator c;
  auto start = DetailAccounting("ivy", "S6", "2001:db8::1");
  c.Add(start);
  auto list = c.Sessions();
  ASSERT_EQ(list->size(), 1u);
  // The IPv6 text must come through as a parsed address rather than be dropped.
  ASSERT_TRUE(list->front()->NASIPAddress);
  auto f = CompileOrFail(FilterExprForSession(*list->front()));
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* nas;
    bool matches;
  } cases[] = {
      {"2001:db8::1", true},
      {"2001:DB8:0:0:0:0:0:1", true},
      {"2001:db8::2", false},
      {"10.0.0.1", false},
  };
  // Other spellings of the same address must match, and any other address, including an IPv4 one,
  // must not.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.nas);
    // Another session id, so only the user-and-NAS test can select it.
    EXPECT_EQ(f->Match(*DetailAccounting("ivy", "other", k.nas)), k.matches);
  }
}

TEST(FollowSession, ValueThatIsNotUTF8StillGivesAValidExpression) {
  Session s;
  // Bytes that do not form valid UTF-8; the test asks only that the expression compiles.
  s.UserName = "bad\xff\xfe";
  s.AcctSessionID = "\xc3";
  s.NASIPAddress = util::IPAddr::Parse("10.0.0.1");
  EXPECT_NE(CompileOrFail(FilterExprForSession(s)), nullptr);
}

TEST(FollowSession, NothingToFollowGivesNoFilter) {
  Session s;
  s.NASIPAddress = util::IPAddr::Parse("10.0.0.1");
  EXPECT_EQ(FilterExprForSession(s), "");
  // Compiled here without a dictionary: empty text still compiles successfully, to a null filter.
  auto f = filter::Compile(FilterExprForSession(s));
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(*f, nullptr);
}

}  // namespace
}  // namespace vexlon::session
