#include "output/json_string.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "util/printable.hpp"
#include "util/text.hpp"
#include "util/word_scan.hpp"

namespace vexlon::output {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes that are copied as they are without a closer look.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> t{};
  for (int b = 0x20; b < 0x7f; ++b) t[static_cast<size_t>(b)] = true;
  t['"'] = false;
  t['\\'] = false;
  return t;
}();

void AppendU4(std::string& out, uint32_t cp) {
  char esc[6] = {'\\', 'u', kHex[(cp >> 12) & 15], kHex[(cp >> 8) & 15], kHex[(cp >> 4) & 15], kHex[cp & 15]};
  out.append(esc, sizeof esc);
}

void AppendASCIIEscape(std::string& out, uint8_t b) {
  switch (b) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      AppendU4(out, b);
      return;
  }
}

// Whether all eight bytes are plain: printable ASCII and neither '"' nor
// '\\'. Most values are, and are passed over a word at a time.
constexpr auto kPlainWord = [](uint64_t w) {
  const uint64_t quote_or_backslash =
      util::ZeroByteBits(w ^ ('"' * util::kEachByte)) | util::ZeroByteBits(w ^ ('\\' * util::kEachByte));
  return util::kIsPrintableASCIIWord(w) & (quote_or_backslash == 0);
};
constexpr auto kNotPlainBytes = [](util::Bytes16 v) { return util::kUnprintableBytes(v) | (v == '"') | (v == '\\'); };

}  // namespace

void AppendJSONString(std::string& out, std::string_view s) {
  if (util::EveryByte(s, kNotPlainBytes, kPlainWord)) {
    // The common case, in one append.
    const size_t at = out.size();
    out.resize(at + s.size() + 2);
    char* p = out.data() + at;
    *p = '"';
    std::memcpy(p + 1, s.data(), s.size());
    p[s.size() + 1] = '"';
    return;
  }
  out += '"';
  size_t i = 0;
  size_t run = 0;  // start of the bytes not yet appended
  while (i < s.size()) {
    if (i + 8 <= s.size()) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, sizeof w);
      if (kPlainWord(w)) {
        i += 8;
        continue;
      }
    }
    auto b = static_cast<uint8_t>(s[i]);
    if (kPlain[b]) {
      ++i;
      continue;
    }
    out.append(s.data() + run, i - run);
    if (b < 0x80) {
      AppendASCIIEscape(out, b);
      run = ++i;
      continue;
    }
    size_t start = i;
    int32_t cp = util::DecodeUTF8(s, i);
    if (cp < 0) {
      out += "\\ufffd";
    } else if (util::IsPrintable(static_cast<char32_t>(cp))) {
      out.append(s.data() + start, i - start);
    } else if (cp < 0x10000) {
      // Escaped, not dropped: a reader gets the exact text back, and a terminal
      // showing the line is not turned by a bidirectional override.
      AppendU4(out, static_cast<uint32_t>(cp));
    } else {
      const auto v = static_cast<uint32_t>(cp) - 0x10000;
      AppendU4(out, 0xd800 + (v >> 10));
      AppendU4(out, 0xdc00 + (v & 0x3ff));
    }
    run = i;
  }
  out.append(s.data() + run, i - run);
  out += '"';
}

}  // namespace vexlon::output
