/*
 * Helpers for decoding UTF-8, escaping text for quotes and terminals, padding by code point count,
 * ASCII case folding and hex formatting. DecodeUTF8 is the shared primitive: it advances an index
 * past one code point. On malformed input it returns -1 after consuming a single byte, so callers
 * can escape that byte and go on. AppendQuoted and AppendEscapedControl copy printable code points
 * unchanged and escape the rest, deciding with IsPrintable. Fast paths first test whole 8-byte
 * words through the word_scan helpers.
 */
#include "util/text.hpp"

#include <fmt/format.h>

#include <cstring>
#include <system_error>

#include "util/printable.hpp"
#include "util/word_scan.hpp"

namespace vexlon::util {
namespace {

// Indexed by a nibble, 0 to 15: byte 0xab gives 'a' then 'b'.
constexpr char kHex[] = "0123456789abcdef";

void AppendByteEscape(std::string& out, uint8_t b) {
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

void AppendCodePointEscape(std::string& out, char32_t cp) {
  if (cp < 0x10000) {
    fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<uint32_t>(cp));
  } else {
    fmt::format_to(std::back_inserter(out), "\\U{:08x}", static_cast<uint32_t>(cp));
  }
}

// The short escapes shared by quoting and terminal escaping; false if c has none.
bool AppendShortEscape(std::string& out, char32_t c) {
  switch (c) {
    case '\a':
      out += "\\a";
      return true;
    case '\b':
      out += "\\b";
      return true;
    case '\f':
      out += "\\f";
      return true;
    case '\n':
      out += "\\n";
      return true;
    case '\r':
      out += "\\r";
      return true;
    case '\t':
      out += "\\t";
      return true;
    case '\v':
      out += "\\v";
      return true;
    default:
      return false;
  }
}

// The length of the leading run of whole words that are all ASCII.
size_t ASCIIPrefix(std::string_view s) {
  // Stops at the first word with any high bit set, so the result is a multiple of 8; 19 ASCII
  // bytes give 16.
  size_t i = 0;
  while (i + 8 <= s.size() && (LoadWord(s, i) & kHighBits) == 0) i += 8;
  return i;
}

// The same for printable ASCII (0x20 to 0x7e).
size_t PrintableASCIIPrefix(std::string_view s) {
  size_t i = 0;
  while (i + 8 <= s.size() && kIsPrintableASCIIWord(LoadWord(s, i))) i += 8;
  return i;
}

}  // namespace

std::string SystemErrorText(int err) {
  // Only the first letter is lowered, so "Permission denied" becomes "permission denied".
  std::string text = std::generic_category().message(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

bool IsASCII(std::string_view s) {
  // Every byte is ORed into acc, so one test of the top bits at the end finds any byte of 0x80 or
  // more.
  uint64_t acc = 0;
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    acc |= w;
  }
  for (; i < s.size(); ++i) acc |= static_cast<uint8_t>(s[i]);
  return (acc & 0x8080808080808080ull) == 0;
}

bool IsUTF8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (DecodeUTF8(s, i) < 0) return false;
  }
  return true;
}

// Needs i < s.size(). The lead byte sets the length and the smallest value that length may encode.
// Each continuation byte must be 10xxxxxx and adds six bits. Any failure advances i by one byte
// only, so decoding resyncs: E2 82 41 returns -1 at E2, -1 at 82, then 0x41.
int32_t DecodeUTF8(std::string_view s, size_t& i) {
  auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xe0) == 0xc0) {
    len = 2, cp = b0 & 0x1f, min = 0x80;
  } else if ((b0 & 0xf0) == 0xe0) {
    len = 3, cp = b0 & 0x0f, min = 0x800;
  } else if ((b0 & 0xf8) == 0xf0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return -1;
  }
  if (i + static_cast<size_t>(len) > s.size()) {
    ++i;
    return -1;
  }
  for (int k = 1; k < len; ++k) {
    auto b = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xc0) != 0x80) {
      ++i;
      return -1;
    }
    cp = (cp << 6) | (b & 0x3f);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below min 0x80), values past U+10FFFF and UTF-16
  // surrogates.
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
    ++i;
    return -1;
  }
  i += static_cast<size_t>(len);
  return static_cast<int32_t>(cp);
}

// Emits one to four bytes by size: 0xe9 takes two, 0xc0|3 = C3 then 0x80|0x29 = A9.
void AppendUTF8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    int32_t cp = DecodeUTF8(s, i);
    if (cp < 0) {
      AppendByteEscape(out, static_cast<uint8_t>(s[start]));
    } else if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (IsPrintable(static_cast<char32_t>(cp))) {
      out.append(s.substr(start, i - start));
    } else if (AppendShortEscape(out, static_cast<char32_t>(cp))) {
    } else if (cp < 0x80) {
      AppendByteEscape(out, static_cast<uint8_t>(cp));
    } else {
      AppendCodePointEscape(out, static_cast<char32_t>(cp));
    }
  }
  out += '"';
}

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  AppendQuoted(out, s);
  return out;
}

size_t CodePointCount(std::string_view s) {
  // One code point per byte when all ASCII. Otherwise the ASCII prefix counts by bytes, and each
  // invalid byte after it counts as one.
  if (EveryWord(s, kIsASCIIWord)) return s.size();
  size_t n = ASCIIPrefix(s);
  for (size_t i = n; i < s.size();) {
    DecodeUTF8(s, i);
    ++n;
  }
  return n;
}

void AppendPadded(std::string& out, std::string_view s, size_t width) {
  out.append(s);
  size_t n = CodePointCount(s);
  // Counts code points, not bytes: "é" padded to 3 gets two spaces.
  if (n < width) out.append(width - n, ' ');
}

std::string PadRight(std::string_view s, size_t width) {
  std::string out;
  AppendPadded(out, s, width);
  return out;
}

size_t CharStart(std::string_view s, size_t pos) {
  // Steps back over continuation bytes to the character's lead byte; in "aé" (61 C3 A9), pos 2
  // becomes 1. Position 0 and the end are returned unchanged.
  pos = std::min(pos, s.size());
  while (pos > 0 && pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xc0) == 0x80) --pos;
  return pos;
}

std::string ToLowerASCII(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// out must hold 2 + 2 * bytes.size() chars; {0x0a, 0xff} gives "0x0aff".
std::string_view FormatHex0x(std::span<const uint8_t> bytes, std::span<char> out) {
  char* p = out.data();
  *p++ = '0';
  *p++ = 'x';
  for (uint8_t b : bytes) {
    *p++ = kHex[b >> 4];
    *p++ = kHex[b & 15];
  }
  return {out.data(), static_cast<size_t>(p - out.data())};
}

void AppendHex0x(std::string& out, std::span<const uint8_t> bytes) {
  const size_t at = out.size();
  out.resize(at + 2 + bytes.size() * 2);
  FormatHex0x(bytes, std::span(out).subspan(at));
}

std::string Hex0x(std::span<const uint8_t> bytes) {
  std::string out;
  AppendHex0x(out, bytes);
  return out;
}

namespace {

// Plain printable ASCII throughout, told sixteen or eight bytes at a time.
bool IsPrintableASCII(std::string_view s) { return EveryByte(s, kUnprintableBytes, kIsPrintableASCIIWord); }

// IsTerminalSafe code point by code point, for text that is not all
// printable ASCII.
bool IsTerminalSafeByCodePoint(std::string_view s) {
  // After the printable-ASCII words, such bytes pass one at a time and the rest are decoded. An
  // invalid sequence or a non-printable code point fails.
  for (size_t i = PrintableASCIIPrefix(s); i < s.size();) {
    auto b = static_cast<uint8_t>(s[i]);
    if (b >= 0x20 && b < 0x7f) {
      ++i;
      continue;
    }
    int32_t cp = DecodeUTF8(s, i);
    if (cp < 0 || !IsPrintable(static_cast<char32_t>(cp))) return false;
  }
  return true;
}

}  // namespace

bool IsTerminalSafe(std::string_view s) { return IsPrintableASCII(s) || IsTerminalSafeByCodePoint(s); }

size_t AppendEscapedControl(std::string& out, std::string_view s) {
  // Returns how many code points were appended: s.size() here, the decoded count for other safe
  // text, else the escaped form's count.
  if (IsPrintableASCII(s)) {
    out.append(s);
    return s.size();
  }
  const size_t out_start = out.size();
  if (IsTerminalSafeByCodePoint(s)) {
    out.append(s);
    return CodePointCount(s);
  }
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    int32_t cp = DecodeUTF8(s, i);
    if (cp < 0) {
      AppendByteEscape(out, static_cast<uint8_t>(s[start]));
    } else if (IsPrintable(static_cast<char32_t>(cp))) {
      out.append(s.substr(start, i - start));
    } else if (cp < 0x80) {
      // Quote and backslash are printable and pass through unlike in AppendQuoted; tab becomes \t,
      // ESC \x1b.
      if (!AppendShortEscape(out, static_cast<char32_t>(cp))) AppendByteEscape(out, static_cast<uint8_t>(cp));
    } else {
      AppendCodePointEscape(out, static_cast<char32_t>(cp));
    }
  }
  // Counted on the output, so an escape counts its full length: a tab counts 2.
  return CodePointCount(std::string_view(out).substr(out_start));
}

std::string EscapeControl(std::string_view s) {
  std::string out;
  AppendEscapedControl(out, s);
  return out;
}

}  // namespace vexlon::util
