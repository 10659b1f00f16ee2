/*
 * Turns UTF-8 text into Glyphs for the screen. AppendGlyphs walks the bytes: printable ASCII goes
 * straight through, and anything else is decoded and becomes a line break, an escape (invalid or
 * unprintable), a mark folded onto the glyph before it, or a character with its terminal width.
 * ToGlyphs and TextWidth build on it, and TextWidth skips the decoding for plain ASCII.
 */
#include "ui/glyph.hpp"

#include <cstdio>
#include <string>

#include "ui/char_width.hpp"
#include "util/printable.hpp"
#include "util/text.hpp"

namespace vexlon::ui {
namespace {

void AppendAscii(std::vector<Glyph>& out, std::string_view ascii, Style style) {
  for (char c : ascii) out.push_back({static_cast<char32_t>(c), 1, style});
}

}  // namespace

void AppendGlyphs(std::vector<Glyph>& out, std::string_view text, Style style, bool keep_line_breaks) {
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    // Fast path for printable ASCII: one column each, no decoding.
    if (byte >= 0x20 && byte < 0x7f) {
      out.push_back({byte, 1, style});
      ++i;
      continue;
    }
    // DecodeUTF8 moves i past the sequence; start keeps its first byte so an escape covers exactly
    // those bytes.
    size_t start = i;
    int32_t cp = util::DecodeUTF8(text, i);
    if (cp == '\n' && keep_line_breaks) {
      out.push_back({kLineBreak, 0, style});
    } else if (cp < 0 || !util::IsPrintable(static_cast<char32_t>(cp))) {
      // The program's one notion of printable, and its escapes: a value shows
      // the same here as in the headless output.
      AppendAscii(out, util::EscapeControl(text.substr(start, i - start)), style);
    } else {
      int width = CharWidth(static_cast<char32_t>(cp));
      if (width > 0) {
        out.push_back({static_cast<char32_t>(cp), static_cast<uint8_t>(width), style});
      } else if (width == 0 && !out.empty() && out.back().width > 0) {
        Marks& marks = out.back().marks;
        for (char32_t& m : marks) {
          if (m == 0) {
            m = static_cast<char32_t>(cp);
            break;
          }
        }
      } else {
        // Four hex digits inside the Basic Multilingual Plane, eight above it.
        char buf[16];
        std::snprintf(buf, sizeof buf, cp < 0x10000 ? "\\u%04x" : "\\U%08x", static_cast<unsigned>(cp));
        AppendAscii(out, buf, style);
      }
    }
  }
}

std::vector<Glyph> ToGlyphs(std::string_view text, Style style) {
  std::vector<Glyph> out;
  out.reserve(text.size());
  AppendGlyphs(out, text, style);
  return out;
}

int GlyphsWidth(std::span<const Glyph> glyphs) {
  int width = 0;
  for (const auto& g : glyphs) width += g.width;
  return width;
}

// Gives the same result as GlyphsWidth(ToGlyphs(text)) but builds no glyphs when every byte is
// printable ASCII; "Name" gives 4 directly.
int TextWidth(std::string_view text) {
  int width = 0;
  bool plain = true;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7f) {
      plain = false;
      break;
    }
    ++width;
  }
  if (plain) return width;
  return GlyphsWidth(ToGlyphs(text));
}

}  // namespace vexlon::ui
