/*
 * Parses the bracket-tag markup into glyphs, measures it, strips it, and escapes text so that it
 * shows literally. Every reader goes through Scan, which walks the string once, handing plain runs
 * to a text callback and bracket contents to a tag callback. ApplyTag decides whether that content
 * is a valid tag and, if so, updates a running Style. AppendMarkup keeps that Style across runs,
 * so each run is drawn in the style the tags before it set. MarkupWidth and StripMarkup apply tags
 * to a throwaway Style only to learn whether they are valid, so all three agree on which brackets
 * count as tags.
 */
#include "ui/markup.hpp"

#include <array>
#include <optional>

namespace vexlon::ui {
namespace {

// Where a bracket group starting at text[open] ends: the index of the first '['
// or ']' after it, or text.size().
size_t GroupEnd(std::string_view text, size_t open) {
  size_t j = open + 1;
  while (j < text.size() && text[j] != '[' && text[j] != ']') ++j;
  return j;
}

// An empty field keeps the current colour and "-" restores the base, so neither needs a colour
// lookup.
bool ColourFieldValid(std::string_view f) { return f.empty() || f == "-" || ColorFromName(f).has_value(); }

std::optional<uint8_t> AttrsFromLetters(std::string_view f) {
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

// Callers check f with ColourFieldValid first, so the lookup dereferenced below always holds a
// value.
Color ApplyColour(std::string_view f, Color current, Color base) {
  if (f.empty()) return current;
  if (f == "-") return base;
  return *ColorFromName(f);
}

// Splits markup into plain runs and tags, calling text(run) and tag(content).
template <class OnText, class OnTag>
void Scan(std::string_view markup, OnText&& on_text, OnTag&& on_tag) {
  size_t run = 0;
  size_t i = 0;
  // Emits the pending text from run up to end; an empty span emits nothing.
  auto flush = [&](size_t end) {
    if (end > run) on_text(markup.substr(run, end - run));
  };
  while (i < markup.size()) {
    if (markup[i] != '[') {
      ++i;
      continue;
    }
    size_t j = GroupEnd(markup, i);
    if (j < markup.size() && markup[j] == ']') {
      // The text before the bracket keeps the style in force before the tag.
      flush(i);
      run = i;
      // If the tag is rejected, run already points at the '[', so the whole group joins the next
      // plain run. For example, "[Access-Request, Access-Reject]" is tried, rejected and shown as
      // written.
      if (on_tag(markup.substr(i + 1, j - i - 1))) {
        i = j + 1;
        run = i;
        continue;
      }
    } else if (j + 1 < markup.size() && markup[j] == '[' && markup[j + 1] == ']') {
      // "[text[]" is the escaped form of "[text]".
      flush(i);
      // For "[ab[]" this emits "[ab" and then "]", and scanning resumes past the "[]".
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

bool ApplyTag(std::string_view content, Style& style, const Style& base) {
  std::array<std::string_view, 3> fields;
  size_t count = 0;
  size_t start = 0;
  while (true) {
    size_t colon = content.find(':', start);
    // Checked before storing, so content with a fourth field, such as "a:b:c:d", rejects the tag.
    if (count == fields.size()) return false;
    fields[count++] = content.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  bool any = false;
  for (size_t k = 0; k < count; ++k) any = any || !fields[k].empty();
  if (!any) return false;
  // Fields past count stay empty views, so "[red]" changes only the foreground and leaves bg and
  // attrs as they are.
  if (!ColourFieldValid(fields[0]) || !ColourFieldValid(fields[1])) return false;
  std::optional<uint8_t> attrs;
  if (!fields[2].empty() && fields[2] != "-") {
    attrs = AttrsFromLetters(fields[2]);
    if (!attrs) return false;
  }
  // Every check is done before any write, so a rejected tag leaves style untouched.
  style.fg = ApplyColour(fields[0], style.fg, base.fg);
  style.bg = ApplyColour(fields[1], style.bg, base.bg);
  if (fields[2] == "-") {
    style.attrs = base.attrs;
  } else if (attrs) {
    style.attrs = *attrs;
  }
  return true;
}

void AppendMarkup(std::vector<Glyph>& out, std::string_view markup, Style base, bool keep_line_breaks) {
  Style style = base;
  Scan(
      markup, [&](std::string_view run) { AppendGlyphs(out, run, style, keep_line_breaks); },
      [&](std::string_view content) { return ApplyTag(content, style, base); });
}

std::vector<Glyph> ParseMarkup(std::string_view markup, Style base, bool keep_line_breaks) {
  std::vector<Glyph> out;
  out.reserve(markup.size());
  AppendMarkup(out, markup, base, keep_line_breaks);
  return out;
}

int MarkupWidth(std::string_view markup) {
  int width = 0;
  Scan(
      markup, [&](std::string_view run) { width += TextWidth(run); },
      [&](std::string_view content) {
        Style scratch;
        // The same scratch serves as style and base; only the valid-or-not answer matters.
        return ApplyTag(content, scratch, scratch);
      });
  return width;
}

std::string StripMarkup(std::string_view markup) {
  std::string out;
  Scan(
      markup, [&](std::string_view run) { out.append(run); },
      [&](std::string_view content) {
        Style scratch;
        return ApplyTag(content, scratch, scratch);
      });
  return out;
}

// Only a '[' whose group closes with ']' needs changing: its ']' becomes "[]", so "[x]" turns into
// "[x[]", which Scan reads back as "[x" and "]". A '[' followed by another '[' or by the end is
// copied as is.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '[') {
      out += text[i++];
      continue;
    }
    size_t j = GroupEnd(text, i);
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
