/*
 * Checks the text helpers. Quote gives Go strconv-style quoted text. PadRight and CodePointCount
 * count code points rather than bytes. EscapeControl and IsTerminalSafe make text inert on a
 * terminal. IsPrintable classifies code points, and Hex0x writes bytes as hex. IsTerminalSafe must
 * be true exactly when EscapeControl leaves its input unchanged. AppendEscapedControl must return
 * the code-point count of what it appends.
 */
#include "util/text.hpp"

#include <gtest/gtest.h>

#include "util/printable.hpp"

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
      {"\xff\xfe", R"("\xff\xfe")"},                                 // invalid UTF-8 byte by byte
      {"\xc2\x85", R"("\u0085")"},                                   // C1 control
      {"\xe2\x80\x8b", R"("\u200b")"},                               // zero-width space
      {"\u202e\u2067\u061c", R"("\u202e\u2067\u061c")"},             // bidirectional controls
      {"\u0378\U000e0080", R"("\u0378\U000e0080")"},                 // unassigned
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

TEST(PadRight, CountsCodePointsAndNeverCuts) {
  // The accented letters are two bytes each, so a five-byte string of three code points gets two
  // spaces. A string already past the width comes back whole.
  EXPECT_EQ(PadRight("ab", 5), "ab   ");
  EXPECT_EQ(PadRight("\xc3\xa9t\xc3\xa9", 5), "\xc3\xa9t\xc3\xa9  ");
  EXPECT_EQ(PadRight("toolong", 3), "toolong");
  EXPECT_EQ(CodePointCount("\xe2\x86\x92x"), 2u);
}

// Unlike Quote, there are no surrounding quotes and a backslash is left alone. BEL becomes \a and
// no-break spaces are escaped.
TEST(EscapeControl, MakesNetworkTextInertOnATerminal) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"bob@example.com", "bob@example.com"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\a"},
      {"line\nbreak", "line\\nbreak"},
      {"\xc2\x9b"
       "2J",
       "\\u009b2J"},  // C1 CSI
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"bad\xff", "bad\\xff"},
      {"back\\slash", "back\\slash"},
      // Format characters that reorder or hide what a terminal shows.
      {"user\u202egnp.exe", "user\\u202egnp.exe"},
      {"\u202a\u202b\u202c\u202d", "\\u202a\\u202b\\u202c\\u202d"},
      {"\u2066x\u2067y\u2068z\u2069", "\\u2066x\\u2067y\\u2068z\\u2069"},
      {"\u061c\u200b\u200c\u200d\u2060\ufeff", "\\u061c\\u200b\\u200c\\u200d\\u2060\\ufeff"},
      {"a\u2028b\u2029", "a\\u2028b\\u2029"},
      {"\u0378\U000e0080\U0010ffff", "\\u0378\\U000e0080\\U0010ffff"},
      {"\u00a0\u3000", "\\u00a0\\u3000"},
      {"\u00e9\u0301\u5bbd\U0001f600", "\u00e9\u0301\u5bbd\U0001f600"},  // printable, marks too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControl(c.in), c.want) << c.in;
    // This checks that IsTerminalSafe agrees with EscapeControl for every case.
    EXPECT_EQ(IsTerminalSafe(c.in), c.in == c.want) << c.in;
  }
}

// Plain ASCII is checked a word at a time, short strings and the tail after
// the last whole word in overlapping loads: a byte that needs care is found
// wherever it falls, in a string of any length.
TEST(EscapeControl, FindsEveryUnsafeByteAtEveryPositionOfEveryLength) {
  for (size_t length = 1; length <= 20; ++length) {
    for (size_t at = 0; at < length; ++at) {
      const auto where = [&] { return "length " + std::to_string(length) + " at " + std::to_string(at); };
      // Each is a control byte, DEL, or a high byte that forms no valid UTF-8 sequence with the
      // 'a' bytes around it.
      for (unsigned byte : {0x00u, 0x09u, 0x1fu, 0x7fu, 0x80u, 0xc3u, 0xffu}) {
        std::string s(length, 'a');
        s[at] = static_cast<char>(byte);
        EXPECT_FALSE(IsTerminalSafe(s)) << "byte " << byte << ", " << where();
        EXPECT_NE(EscapeControl(s), s) << "byte " << byte << ", " << where();
      }
      // Space and tilde bound printable ASCII. AppendEscapedControl appends after the existing "x"
      // and returns length, one per ASCII byte.
      for (char edge : {' ', '~'}) {
        std::string s(length, 'a');
        s[at] = edge;
        EXPECT_TRUE(IsTerminalSafe(s)) << edge << ", " << where();
        std::string out = "x";
        EXPECT_EQ(AppendEscapedControl(out, s), length) << where();
        EXPECT_EQ(out, "x" + s);
      }
      // The accented letter adds a byte but not a code point. For length 3 at 1, the string is
      // four bytes and three code points.
      const std::string accented = std::string(at, 'a') + "\xc3\xa9" + std::string(length - 1 - at, 'a');
      EXPECT_TRUE(IsTerminalSafe(accented)) << where();
      EXPECT_EQ(CodePointCount(accented), length) << where();
      std::string stray(length, 'a');
      stray[at] = static_cast<char>(0xa9);  // a lone continuation byte counts one
      EXPECT_EQ(CodePointCount(stray), length) << where();
      // What is appended in its place is counted as it shows: "\xa9" is four.
      std::string out;
      // The stray byte turns into four characters, so the count is length - 1 + 4, which is length
      // + 3.
      EXPECT_EQ(AppendEscapedControl(out, stray), length + 3) << where();
      EXPECT_EQ(CodePointCount(out), length + 3) << where();
    }
  }
  std::string out = "x";
  EXPECT_EQ(AppendEscapedControl(out, ""), 0u);
  EXPECT_EQ(out, "x");
  EXPECT_EQ(CodePointCount(""), 0u);
  EXPECT_TRUE(IsTerminalSafe(""));
}

TEST(IsPrintable, FromTheUnicodeCategories) {
  struct Case {
    char32_t cp;
    bool printable;
  } cases[] = {
      {U' ', true},    {U'~', true},    {0x00, false},    {0x1f, false},     {0x7f, false},     {0x85, false},
      {0xa0, false},   {0xe9, true},    {0x0301, true},   {0x0378, false},   {0x061c, false},   {0x200b, false},
      {0x200e, false}, {0x2028, false}, {0x2029, false},  {0x202a, false},   {0x202e, false},   {0x2066, false},
      {0x2069, false}, {0x5bbd, true},  {0xd800, false},  {0xe000, false},   {0xfeff, false},   {0xfffd, true},
      {0xffff, false}, {0x1f600, true}, {0xe0001, false}, {0x10ffff, false}, {0x110000, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPrintable(c.cp), c.printable) << std::hex << static_cast<uint32_t>(c.cp);
}

TEST(Hex0x, LowerCaseTwoDigitsPerByte) {
  const uint8_t bytes[] = {0x00, 0x0a, 0xff};
  EXPECT_EQ(Hex0x(bytes), "0x000aff");
  // An empty span gives just the "0x" prefix.
  EXPECT_EQ(Hex0x({}), "0x");
}

}  // namespace
}  // namespace vexlon::util
