// The configuration directory, the lexical path rules and key case folding.
#include "config/config_dir.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "config/key_case.hpp"
#include "config/scoped_env.hpp"

namespace vexlon::config {
namespace {

// DefaultConfigDir reads HOME on each call. An unset HOME and an empty HOME both give an empty
// string. Any other value is cleaned before ".config/vexlon" is joined, so "/home//user/./" gives
// "/home/user/.config/vexlon" and a relative HOME stays relative.
TEST(DefaultConfigDir, FollowsHome) {
  struct Case {
    std::optional<std::string> home;
    std::string want;
  } cases[] = {
      {std::nullopt, ""},
      {"", ""},
      {"/home/user", "/home/user/.config/vexlon"},
      {"/home/user/", "/home/user/.config/vexlon"},
      {"/home//user/./", "/home/user/.config/vexlon"},
      {"/", "/.config/vexlon"},
      {"relative", "relative/.config/vexlon"},
  };
  for (const auto& c : cases) {
    // ScopedEnv sets HOME, or unsets it when the case holds nullopt, for this iteration only, so
    // each case sees only its own value.
    testing::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DefaultConfigDir(), c.want) << (c.home ? *c.home : "(unset)");
  }
}

// CleanPath folds repeated slashes, drops ".", lets ".." remove the element before it, drops ".."
// above the root and keeps a leading ".." on a relative path; empty gives ".". DirOf takes the
// text before the last slash and then cleans it: "a/.." gives "a", not the directory of ".", and
// "a/../../b" gives "a/../.." and so "..".
TEST(PathRules, CleanJoinAndDir) {
  struct Case {
    std::string in, clean, dir;
  } cases[] = {
      {"", ".", "."},
      {"config.yaml", "config.yaml", "."},
      {"./config.yaml", "config.yaml", "."},
      {"/etc/vexlon/config.yaml", "/etc/vexlon/config.yaml", "/etc/vexlon"},
      {"/config.yaml", "/config.yaml", "/"},
      {"a//b/../c/", "a/c", "a/c"},
      {"../x/y.yaml", "../x/y.yaml", "../x"},
      {"/../a", "/a", "/"},
      {"a/..", ".", "a"},
      {"a/../../b", "../b", ".."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanPath(c.in), c.clean) << c.in;
    EXPECT_EQ(DirOf(c.in), c.dir) << c.in;
  }

  // JoinPath ignores an empty side and cleans the result: "a/b/" and "../c" become "a/b/../c" and
  // then "a/c". Two empty parts give an empty string rather than the "." that CleanPath("")
  // returns.
  struct JoinCase {
    std::string dir, name, want;
  } joins[] = {
      {"", "filters.yaml", "filters.yaml"},
      {".", "filters.yaml", "filters.yaml"},
      {"/home/u/.config/vexlon", "filters.yaml", "/home/u/.config/vexlon/filters.yaml"},
      {"/", "filters.yaml", "/filters.yaml"},
      {"a/b/", "../c", "a/c"},
      {"", "", ""},
      {"dir", "", "dir"},
  };
  for (const auto& j : joins) EXPECT_EQ(JoinPath(j.dir, j.name), j.want) << j.dir << " + " << j.name;
}

// Letters outside ASCII are lower-cased too. Digits, dots, colons and bytes that are not valid
// UTF-8 pass through unchanged, so a broken sequence neither fails nor loses bytes.
TEST(FoldKey, LowerCasesLettersAndKeepsEverythingElse) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"Capture", "capture"},
      {"MAX_PACKETS", "max_packets"},
      {"10.0.0.1", "10.0.0.1"},
      {"FE80::1", "fe80::1"},
      {"\xc3\x84rger-\xc3\x9c"
       "BER",
       "\xc3\xa4rger-\xc3\xbc"
       "ber"},                                                   // ÄRGER-ÜBER
      {"\xce\xa3\xce\x9f\xce\xa6", "\xcf\x83\xce\xbf\xcf\x86"},  // ΣΟΦ
      {"A\xff"
       "B\xc3",
       "a\xff"
       "b\xc3"},  // invalid UTF-8 bytes stay
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldKey(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace vexlon::config
