#include "util/text.hpp"

#include <gtest/gtest.h>

namespace vexlon::util {
namespace {

TEST(Quote, EscapesLikeGoStrconv) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"tab\tnew\nret\r", R"("tab\tnew\nret\r")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"\x1b[31m", R"("\x1b[31m")"},
      {"\x7f", R"("\x7f")"},
      {"caf\xc3\xa9 \xe2\x86\x92", "\"caf\xc3\xa9 \xe2\x86\x92\""},  // printable non-ASCII kept
      {"\xff\xfe", R"("\xff\xfe")"},                                  // invalid UTF-8 byte by byte
      {"\xc2\x85", R"("\u0085")"},                                    // C1 control
      {"\xe2\x80\x8b", R"("\u200b")"},                                // zero-width space
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

TEST(PadRight, CountsCodePointsAndNeverCuts) {
  EXPECT_EQ(PadRight("ab", 5), "ab   ");
  EXPECT_EQ(PadRight("\xc3\xa9t\xc3\xa9", 5), "\xc3\xa9t\xc3\xa9  ");
  EXPECT_EQ(PadRight("toolong", 3), "toolong");
  EXPECT_EQ(CodePointCount("\xe2\x86\x92x"), 2u);
}

TEST(EscapeControl, MakesNetworkTextInertOnATerminal) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"bob@example.com", "bob@example.com"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\a"},
      {"line\nbreak", "line\\nbreak"},
      {"\xc2\x9b" "2J", "\\u009b2J"},  // C1 CSI
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"bad\xff", "bad\\xff"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControl(c.in), c.want) << c.in;
    EXPECT_EQ(IsTerminalSafe(c.in), c.in == c.want) << c.in;
  }
}

TEST(Hex0x, LowerCaseTwoDigitsPerByte) {
  const uint8_t bytes[] = {0x00, 0x0a, 0xff};
  EXPECT_EQ(Hex0x(bytes), "0x000aff");
  EXPECT_EQ(Hex0x({}), "0x");
}

}  // namespace
}  // namespace vexlon::util
