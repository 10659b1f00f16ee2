#include "ui/markup.hpp"

#include <array>
#include <optional>

namespace vexlon::ui {
namespace {

// Where a bracket group starting at text[open] ends: the index of the first '['
// or ']' after it, or text.size().
size_t group_end(std::string_view text, size_t open) {
  size_t j = open + 1;
  while (j < text.size() && text[j] != '[' && text[j] != ']') ++j;
  return j;
}

bool colour_field_valid(std::string_view f) { return f.empty() || f == "-" || color_from_name(f).has_value(); }

std::optional<uint8_t> attrs_from_letters(std::string_view f) {
  uint8_t attrs = AttrNone;
  for (char c : f) {
    switch (c) {
      case 'b':
        attrs |= AttrBold;
        break;
      case 'd':
        attrs |= AttrDim;
        break;
      case 'i':
        attrs |= AttrItalic;
        break;
      case 'u':
        attrs |= AttrUnderline;
        break;
      case 'r':
        attrs |= AttrReverse;
        break;
      default:
        return std::nullopt;
    }
  }
  return attrs;
}

Color apply_colour(std::string_view f, Color current, Color base) {
  if (f.empty()) return current;
  if (f == "-") return base;
  return *color_from_name(f);
}

// Splits markup into plain runs and tags, calling text(run) and tag(content).
template <class OnText, class OnTag>
void scan(std::string_view markup, OnText&& on_text, OnTag&& on_tag) {
  size_t run = 0;
  size_t i = 0;
  auto flush = [&](size_t end) {
    if (end > run) on_text(markup.substr(run, end - run));
  };
  while (i < markup.size()) {
    if (markup[i] != '[') {
      ++i;
      continue;
    }
    size_t j = group_end(markup, i);
    if (j < markup.size() && markup[j] == ']') {
      // The text before the bracket keeps the style in force before the tag.
      flush(i);
      run = i;
      if (on_tag(markup.substr(i + 1, j - i - 1))) {
        i = j + 1;
        run = i;
        continue;
      }
    } else if (j + 1 < markup.size() && markup[j] == '[' && markup[j + 1] == ']') {
      // "[text[]" is the escaped form of "[text]".
      flush(i);
      on_text(markup.substr(i, j - i));
      on_text("]");
      i = j + 2;
      run = i;
      continue;
    }
    ++i;  // a '[' that opens no tag is ordinary text
  }
  flush(markup.size());
}

}  // namespace

bool apply_tag(std::string_view content, Style& style, const Style& base) {
  std::array<std::string_view, 3> fields;
  size_t count = 0;
  size_t start = 0;
  while (true) {
    size_t colon = content.find(':', start);
    if (count == fields.size()) return false;
    fields[count++] = content.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  bool any = false;
  for (size_t k = 0; k < count; ++k) any = any || !fields[k].empty();
  if (!any) return false;
  if (!colour_field_valid(fields[0]) || !colour_field_valid(fields[1])) return false;
  std::optional<uint8_t> attrs;
  if (!fields[2].empty() && fields[2] != "-") {
    attrs = attrs_from_letters(fields[2]);
    if (!attrs) return false;
  }
  style.fg = apply_colour(fields[0], style.fg, base.fg);
  style.bg = apply_colour(fields[1], style.bg, base.bg);
  if (fields[2] == "-") {
    style.attrs = base.attrs;
  } else if (attrs) {
    style.attrs = *attrs;
  }
  return true;
}

void append_markup(std::vector<Glyph>& out, std::string_view markup, Style base, bool keep_line_breaks) {
  Style style = base;
  scan(
      markup, [&](std::string_view run) { append_glyphs(out, run, style, keep_line_breaks); },
      [&](std::string_view content) { return apply_tag(content, style, base); });
}

std::vector<Glyph> parse_markup(std::string_view markup, Style base, bool keep_line_breaks) {
  std::vector<Glyph> out;
  out.reserve(markup.size());
  append_markup(out, markup, base, keep_line_breaks);
  return out;
}

int markup_width(std::string_view markup) {
  int width = 0;
  scan(
      markup, [&](std::string_view run) { width += text_width(run); },
      [&](std::string_view content) {
        Style scratch;
        return apply_tag(content, scratch, scratch);
      });
  return width;
}

std::string strip_markup(std::string_view markup) {
  std::string out;
  scan(
      markup, [&](std::string_view run) { out.append(run); },
      [&](std::string_view content) {
        Style scratch;
        return apply_tag(content, scratch, scratch);
      });
  return out;
}

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '[') {
      out += text[i++];
      continue;
    }
    size_t j = group_end(text, i);
    if (j < text.size() && text[j] == ']') {
      out.append(text.substr(i, j - i));
      out += "[]";
      i = j + 1;
    } else {
      out += '[';
      ++i;
    }
  }
  return out;
}

}  // namespace vexlon::ui
