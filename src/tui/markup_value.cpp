#include "tui/markup_value.hpp"

#include "ui/markup.hpp"
#include "util/text.hpp"

namespace vexlon::tui {

std::string MarkupValue(std::string_view text) {
  // The common case costs one scan: the dashboard escapes a few dozen values
  // twice a second.
  if (util::IsTerminalSafe(text)) return ui::Escape(text);
  return ui::Escape(util::EscapeControl(text));
}

std::string MarkupValue(std::string_view text, size_t width) {
  // Padding before the bracket escapes keeps the width that of the shown text.
  std::string shown = util::IsTerminalSafe(text) ? std::string(text) : util::EscapeControl(text);
  return ui::Escape(util::PadRight(shown, width));
}

}  // namespace vexlon::tui
