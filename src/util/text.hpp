#pragma once
// Text helpers shared by messages and output formats: quoting (Quote),
// padding by code points, lower-casing, hex, and making untrusted text safe to
// show on a terminal.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexlon::util {

// Double-quoted with backslash escapes for ", \ and every non-printable
// character (\n \t \r \a \b \f \v, \xNN for other bytes below 0x80 and invalid
// UTF-8, \uNNNN / \UNNNNNNNN for non-printable code points). Printable
// characters, non-ASCII ones included, stay as they are.
std::string Quote(std::string_view s);
void AppendQuoted(std::string& out, std::string_view s);

// Number of code points (invalid UTF-8 bytes count one each).
size_t CodePointCount(std::string_view s);

// s followed by blanks up to width code points; never cuts.
std::string PadRight(std::string_view s, size_t width);
void AppendPadded(std::string& out, std::string_view s, size_t width);

// ASCII lower-casing (dictionary names, keywords and formats are ASCII).
std::string ToLowerASCII(std::string_view s);
bool EqualFoldASCII(std::string_view a, std::string_view b);

// The value of one hexadecimal digit (either case), or -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0x" followed by two lower-case hex digits per byte.
void AppendHex0x(std::string& out, std::span<const uint8_t> bytes);
// The same written into out, which must hold 2 + 2 * bytes.size() characters.
std::string_view FormatHex0x(std::span<const uint8_t> bytes, std::span<char> out);
std::string Hex0x(std::span<const uint8_t> bytes);

// Text from the network made safe for a terminal: every code point that is not
// printable (IsPrintable: controls, bidirectional and zero-width format
// characters, separators, unassigned code points) and every invalid UTF-8 byte
// is replaced by a visible escape (\n, \t, \r, \xNN, \u0085, \u202e,
// \U000e0001); backslashes are left alone and everything printable is kept.
std::string EscapeControl(std::string_view s);
// Returns how many code points it appended: the width of what it wrote.
size_t AppendEscapedControl(std::string& out, std::string_view s);
// True when s holds nothing EscapeControl would change.
bool IsTerminalSafe(std::string_view s);

// The operating system's text for an errno value, starting lower-case so it
// reads as the tail of a message: "write /dev/stdout: broken pipe".
std::string SystemErrorText(int err);

// Decodes one UTF-8 code point at s[i]; on invalid input returns -1 and
// consumes one byte. Advances i.
int32_t DecodeUTF8(std::string_view s, size_t& i);
// Whether every byte of s is below 0x80. Read a word at a time: filters ask
// it of a value in every packet they walk.
bool IsASCII(std::string_view s);
// Whether s is whole, valid UTF-8.
bool IsUTF8(std::string_view s);
// pos moved back to the first byte of the UTF-8 sequence it falls inside
// (clamped to s.size()), so a cut or a cursor there never splits a character.
size_t CharStart(std::string_view s, size_t pos);
void AppendUTF8(std::string& out, char32_t cp);

}  // namespace vexlon::util
