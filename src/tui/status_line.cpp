#include "tui/status_line.hpp"

#include <fmt/format.h>

#include "ui/markup.hpp"

namespace vexlon::tui {

std::string StatusText(const StatusLine& line) {
  std::string text =
      fmt::format(" [white]Source: [aqua]{}[white]  │  Captured: [yellow]{}[white]  │  Matched: [green]{}[white]{}",
                  ui::Escape(line.source_name), line.feed.total, line.feed.matched,
                  line.feed.paused ? " [red]⏸ PAUSED[white]" : "");
  // A name the dictionary does not know matches nothing: say so, or a typo
  // looks like an empty network.
  if (!line.unknown_names.empty()) {
    text += "  │  [yellow]Unknown names: " + ui::Escape(line.unknown_names) + "[white]";
  }
  if (!line.notice.empty()) text += "  │  [yellow]" + ui::Escape(line.notice) + "[white]";
  // Every checked packet of a client failing is the mark of a wrong secret.
  if (line.feed.wrong_secret_client) {
    text += "  │  [red]" + line.feed.wrong_secret_client->ToString() + ": wrong shared secret?";
    if (line.feed.wrong_secrets > 1) text += fmt::format(" (+{} more)", line.feed.wrong_secrets - 1);
    text += "[white]";
  }
  // A failed source ends the run while the interface stays up: say why the
  // list stopped growing, where the user is looking.
  if (!line.source.capture_error.empty()) {
    text += "  │  [red]Capture failed: " + ui::Escape(line.source.capture_error) + "[white]";
  } else if (line.source.ended) {
    text += "  │  [aqua]End of file[white]";
  }
  return text;
}

}  // namespace vexlon::tui
