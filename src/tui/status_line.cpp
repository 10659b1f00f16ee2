#include "tui/status_line.hpp"

#include <fmt/format.h>

#include "tui/markup_value.hpp"
#include "ui/markup.hpp"

namespace vexlon::tui {

std::string StatusText(const StatusLine& line) {
  // A text that does not parse leaves the last good filter in force: say
  // where and why, or the list looks filtered by what was typed. First, so
  // that a narrow screen shows it while the user types.
  std::string text;
  if (!line.filter_error.empty()) text = " [red]Filter: " + MarkupValue(line.filter_error) + "[white]  │ ";
  text += fmt::format(" [white]Source: [aqua]{}[white]  │  Captured: [yellow]{}[white]  │  Matched: [green]{}[white]{}",
                      ui::Escape(line.source_name), line.feed.total, line.feed.matched,
                      line.feed.paused ? " [red]⏸ PAUSED[white]" : "");
  if (line.tailing) text += "  │  [lime]▼ TAIL[white]";
  // A name the dictionary does not know matches nothing: say so, or a typo
  // looks like an empty network.
  if (!line.unknown_names.empty()) {
    text += "  │  [yellow]Unknown names: " + ui::Escape(line.unknown_names) + "[white]";
  }
  // Every checked packet of a client failing is the mark of a wrong secret.
  if (line.feed.wrong_secret_client) {
    text += "  │  [red]" + ui::Escape(line.feed.wrong_secret_client->ToString()) + ": wrong shared secret?";
    if (line.feed.wrong_secrets > 1) text += fmt::format(" (+{} more)", line.feed.wrong_secrets - 1);
    text += "[white]";
  }
  // Why the list stopped growing, where the user is looking; the reason of a
  // failure, too long for this line, is on the message line.
  if (!line.source.capture_error.empty()) {
    text += "  │  [red]Capture failed[white]";
  } else if (line.source.end == SourceEnd::EndOfInput) {
    text += "  │  [aqua]End of file[white]";
  } else if (line.source.end == SourceEnd::Duration) {
    text += "  │  [aqua]Duration reached[white]";
  }
  return text;
}

std::string MessageText(const SourceState& source, const std::string& message) {
  std::string text;
  // The status line may be cut on a narrow screen: the end of the input is
  // said here too, in words that say what it means for the list.
  if (!source.capture_error.empty()) {
    text += " [red]Capture failed: " + MarkupValue(source.capture_error) + "[white]";
  } else if (source.end == SourceEnd::EndOfInput) {
    text += " [aqua]End of file:[white] everything it held is listed";
  } else if (source.end == SourceEnd::Duration) {
    text += " [aqua]Duration reached:[white] the capture has stopped";
  }
  if (!message.empty()) {
    if (!text.empty()) text += '\n';
    text += message;
  }
  return text;
}

}  // namespace vexlon::tui
