/*
 * Checks AttrCompleter on a fixed list of nine attribute names: which names are offered for the
 * word ending at the cursor, the cap and order of candidates, and how ApplyCompletion replaces
 * only that word and moves the cursor past the name.
 */
#include "tui/attr_completer.hpp"

#include <gtest/gtest.h>

namespace vexlon::tui {
namespace {

const AttrCompleter& Completer() {
  // One completer, built on first use and only read by every case.
  static const AttrCompleter c({"User-Name", "User-Password", "NAS-IP-Address", "NAS-Port", "NAS-Port-Id",
                                "Framed-IP-Address", "Acct-Session-Id", "Acct-Status-Type", "Calling-Station-Id"});
  return c;
}

TEST(AttrCompleter, CandidatesForTheWordBeforeTheCursor) {
  struct Case {
    std::string text;
    size_t cursor;
    std::vector<std::string> expected;
  } cases[] = {
      {"user-n", 6, {"User-Name"}},
      {"nas-p", 5, {"NAS-Port", "NAS-Port-Id"}},
      {"u", 1, {}},                 // one letter offers nothing
      {"User-Name == x ", 15, {}},  // nor does a trailing space
      {"", 0, {}},
      {"user", 0, {}},                                       // cursor at the start
      {"addr", 4, {"Framed-IP-Address", "NAS-IP-Address"}},  // substring when no name starts with it
      {"(acct-s", 7, {"Acct-Session-Id", "Acct-Status-Type"}},
      {"x == \"call", 10, {"Calling-Station-Id"}},
      {"zzz", 3, {}},
  };
  // Matching ignores case; a word begins after a space, a '(' or a quote; when no name starts with
  // the word, names containing it are offered, in sorted order.
  for (const auto& c : cases) {
    EXPECT_EQ(Completer().Complete(c.text, c.cursor), c.expected) << c.text;
  }
  // The cursor ends the word, wherever it is.
  EXPECT_EQ(Completer().Complete("NOT user-n", 6), (std::vector<std::string>{"User-Name", "User-Password"}));
}

TEST(AttrCompleter, AtMostFifteenInSortedOrder) {
  std::vector<std::string> names;
  // Twenty names added in falling order, Attr-120 down to Attr-101; the fifteen kept are the first
  // in sorted order, Attr-101 to Attr-115.
  for (int i = 20; i > 0; --i) names.push_back("Attr-" + std::to_string(100 + i));
  AttrCompleter c(names);
  auto got = c.Complete("attr", 4);
  ASSERT_EQ(got.size(), 15u);
  EXPECT_EQ(got.front(), "Attr-101");
  EXPECT_EQ(got.back(), "Attr-115");
}

TEST(AttrCompleter, ApplyReplacesOnlyTheWord) {
  struct Case {
    std::string text;
    size_t cursor;
    std::string name, expected;
    size_t expected_cursor;
  } cases[] = {
      {"user-n", 6, "User-Name", "User-Name", 9},
      {"(nas-ip", 7, "NAS-IP-Address", "(NAS-IP-Address", 15},
      {"a == \"x\" AND \"call", 18, "Calling-Station-Id", "a == \"x\" AND \"Calling-Station-Id", 32},
      {"nas == 1", 3, "NAS-Port", "NAS-Port == 1", 8},
  };
  // Only the word before the cursor is replaced and the text after it is kept; the cursor lands
  // after the name, e.g. '(nas-ip' at 7 becomes '(NAS-IP-Address' with cursor 1 + 14 = 15.
  for (const auto& c : cases) {
    auto done = AttrCompleter::ApplyCompletion(c.text, c.cursor, c.name);
    EXPECT_EQ(done.text, c.expected);
    EXPECT_EQ(done.cursor, c.expected_cursor);
  }
}

}  // namespace
}  // namespace vexlon::tui
