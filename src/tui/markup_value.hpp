#pragma once
// Values from packets (user names, session ids, reject reasons...) inside the
// pages' markup texts: a sender must not be able to colour the screen, fake a
// line of the page or reach the terminal with a control character.
#include <cstddef>
#include <string>
#include <string_view>

namespace vexlon::tui {

// text with control characters and invalid UTF-8 written as visible escapes
// (\n, \x1b, ...) and every bracket group made inert as markup, so the markup
// shows it exactly, on one line.
std::string MarkupValue(std::string_view text);
// The same, padded with blanks to width columns as shown (never cut): a wide
// character counts two.
std::string MarkupValue(std::string_view text, size_t width);

// Appends markup, then blanks up to width columns of what it shows (its tags
// take none).
void AppendMarkupPadded(std::string& out, std::string_view markup, size_t width);

}  // namespace vexlon::tui
