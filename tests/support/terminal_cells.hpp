#pragma once
// A terminal screen read back with its colours (tmux capture-pane -e), turned
// from text with SGR sequences into lines whose every character knows its
// style. End-to-end tests then ask in what colour a word is drawn, in the
// widget layer's terms, instead of looking for the bytes one terminal
// multiplexer happens to write for it.
// Header-only: the support sources are listed one by one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/style_printing.hpp"
#include "ui/style.hpp"

namespace vexlon::testing {

class TerminalCells {
 public:
  explicit TerminalCells(std::string_view captured) {
    lines_.emplace_back();
    ui::Style style;
    for (size_t i = 0; i < captured.size();) {
      const char c = captured[i];
      if (c == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
        // A control sequence: parameters, then one final byte; only SGR ('m') matters.
        size_t end = i + 2;
        while (end < captured.size() && (captured[end] < 0x40 || captured[end] > 0x7e)) ++end;
        if (end < captured.size() && captured[end] == 'm') ApplySGR(captured.substr(i + 2, end - i - 2), style);
        i = end + 1;
        continue;
      }
      if (c == '\n') {
        lines_.emplace_back();  // the style goes on: tmux writes only changes
        ++i;
        continue;
      }
      lines_.back().text += c;
      lines_.back().styles.push_back(style);
      ++i;
    }
  }

  // The lines as plain text.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const Line& l : lines_) out.push_back(l.text);
    return out;
  }

  // The style of part where it first shows as a word of its own (between
  // blanks, box lines or the ends of the line, so "Reject" is not the end of
  // "Auth-Reject"), on the first line showing on_line (any line when empty).
  // nullopt when it is not shown so, or not in one style throughout.
  std::optional<ui::Style> StyleOf(std::string_view part, std::string_view on_line = {}) const {
    for (const Line& line : lines_) {
      if (!on_line.empty() && line.text.find(on_line) == std::string::npos) continue;
      for (size_t at = line.text.find(part); at != std::string::npos; at = line.text.find(part, at + 1)) {
        if (!Bounded(line.text, at, part.size())) continue;
        const ui::Style style = line.styles[at];
        for (size_t b = at; b < at + part.size(); ++b) {
          if (line.styles[b] != style) return std::nullopt;
        }
        return style;
      }
      if (!on_line.empty()) return std::nullopt;
    }
    return std::nullopt;
  }
  std::optional<ui::Color> ColourOf(std::string_view part, std::string_view on_line = {}) const {
    auto style = StyleOf(part, on_line);
    return style ? std::optional<ui::Color>(style->fg) : std::nullopt;
  }

 private:
  struct Line {
    std::string text;
    std::vector<ui::Style> styles;  // one per byte of text
  };

  static bool Bounded(const std::string& text, size_t at, size_t length) {
    auto separator = [&](size_t pos, bool before) {
      if (before ? pos == 0 : pos >= text.size()) return true;
      if (text[before ? pos - 1 : pos] == ' ') return true;
      static constexpr std::string_view kBoxLine = "│";
      return before ? pos >= kBoxLine.size() && text.compare(pos - kBoxLine.size(), kBoxLine.size(), kBoxLine) == 0
                    : text.compare(pos, kBoxLine.size(), kBoxLine) == 0;
    };
    return separator(at, true) && separator(at + length, false);
  }

  // Select Graphic Rendition: the parameters of one "ESC [ ... m".
  static void ApplySGR(std::string_view params, ui::Style& style) {
    std::vector<int> p;
    int n = 0;
    bool any = false;
    for (char c : params) {
      if (c >= '0' && c <= '9') {
        n = n * 10 + (c - '0');
        any = true;
      } else {  // ';' or ':'
        p.push_back(any ? n : 0);
        n = 0;
        any = false;
      }
    }
    p.push_back(any ? n : 0);
    for (size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      if (v == 0) {
        style = ui::Style{};
      } else if (v == 1) {
        style.attrs |= ui::AttrBold;
      } else if (v == 2) {
        style.attrs |= ui::AttrDim;
      } else if (v == 3) {
        style.attrs |= ui::AttrItalic;
      } else if (v == 4) {
        style.attrs |= ui::AttrUnderline;
      } else if (v == 7) {
        style.attrs |= ui::AttrReverse;
      } else if (v == 22) {
        style.attrs &= static_cast<uint8_t>(~(ui::AttrBold | ui::AttrDim));
      } else if (v == 23) {
        style.attrs &= static_cast<uint8_t>(~ui::AttrItalic);
      } else if (v == 24) {
        style.attrs &= static_cast<uint8_t>(~ui::AttrUnderline);
      } else if (v == 27) {
        style.attrs &= static_cast<uint8_t>(~ui::AttrReverse);
      } else if (v >= 30 && v <= 37) {
        style.fg = ui::Color::Palette(static_cast<uint8_t>(v - 30));
      } else if (v >= 90 && v <= 97) {
        style.fg = ui::Color::Palette(static_cast<uint8_t>(v - 90 + 8));
      } else if (v == 39) {
        style.fg = ui::Color();
      } else if (v >= 40 && v <= 47) {
        style.bg = ui::Color::Palette(static_cast<uint8_t>(v - 40));
      } else if (v >= 100 && v <= 107) {
        style.bg = ui::Color::Palette(static_cast<uint8_t>(v - 100 + 8));
      } else if (v == 49) {
        style.bg = ui::Color();
      } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
        ui::Color& target = v == 38 ? style.fg : style.bg;
        if (p[i + 1] == 5 && i + 2 < p.size()) {
          target = ui::Color::Palette(static_cast<uint8_t>(p[i + 2]));
          i += 2;
        } else if (p[i + 1] == 2 && i + 4 < p.size()) {
          target = ui::Color::Rgb(static_cast<uint8_t>(p[i + 2]), static_cast<uint8_t>(p[i + 3]),
                                  static_cast<uint8_t>(p[i + 4]));
          i += 4;
        }
      }
    }
  }

  std::vector<Line> lines_;
};

}  // namespace vexlon::testing
