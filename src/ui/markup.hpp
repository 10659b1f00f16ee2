#pragma once
// The colour-tag markup every text of the interface is written in. A tag in
// square brackets changes the style of the text after it: "[fg:bg:attrs]", up to
// three fields, an empty field leaving that part as it is and "-" resetting it to
// the widget's own style. Colours are W3C names (the sixteen basic ones are the
// terminal's colours 0-15) or "#rrggbb"; attributes are letters, b bold, d dim,
// i italic, u underline, r reverse, and replace the attributes in force. A
// bracket group that is not a valid tag ("[Access-Request, Access-Reject]",
// "[]", "[::]") is shown as written. "[text[]" shows "[text]": that is how
// Escape() keeps outside text from ever acting as a tag.
#include <string>
#include <string_view>
#include <vector>

#include "ui/glyph.hpp"

namespace vexlon::ui {

// Appends the glyphs of markup drawn in base; "-" fields return to base.
void AppendMarkup(std::vector<Glyph>& out, std::string_view markup, Style base, bool keep_line_breaks = false);
std::vector<Glyph> ParseMarkup(std::string_view markup, Style base = {}, bool keep_line_breaks = false);

// Columns the markup takes on screen.
int MarkupWidth(std::string_view markup);

// The text markup shows, without its tags (control characters as they are).
std::string StripMarkup(std::string_view markup);

// text made inert as markup: ParseMarkup(Escape(t)) shows t exactly, whatever
// brackets it holds.
std::string Escape(std::string_view text);

// Applies one tag's content (the text between the brackets) to style; false,
// leaving style alone, when it is not a valid tag.
bool ApplyTag(std::string_view content, Style& style, const Style& base);

}  // namespace vexlon::ui
