#include "tui/markup_value.hpp"

#include <algorithm>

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
  std::string out;
  AppendMarkupPadded(out, MarkupValue(text), width);
  return out;
}

void AppendMarkupPadded(std::string& out, std::string_view markup, size_t width) {
  out.append(markup);
  const auto shown = static_cast<size_t>(std::max(ui::MarkupWidth(markup), 0));
  if (shown < width) out.append(width - shown, ' ');
}

}  // namespace vexlon::tui
