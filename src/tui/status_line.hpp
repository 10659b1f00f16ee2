#pragma once
// The main page's status line, rendered from plain values: the feed's counters
// and how the capture source is doing; and the message line under it, which
// holds what must be read in full (a failed capture, what a key just did).
#include <string>

#include "feed/feed.hpp"

namespace vexlon::tui {

// How the capture source ended, when it ended without failing.
enum class SourceEnd : uint8_t {
  Running,
  EndOfInput,  // a capture file read to its end
  Duration,    // --duration passed
};

struct SourceState {
  std::string capture_error;  // set once when the capture source fails
  SourceEnd end = SourceEnd::Running;
};

struct StatusLine {
  std::string source_name;
  feed::FeedStatus feed;
  SourceState source;
  // Names in the active filter that the dictionary does not know, or empty.
  std::string unknown_names;
  // Why the text in the filter input does not parse (plain text), or empty.
  std::string filter_error;
};

// Markup; every text from outside is escaped.
std::string StatusText(const StatusLine& line);

// The message line's markup: how the source ended (a failure in full), then
// the message (markup) of the moment; empty when there is neither.
std::string MessageText(const SourceState& source, const std::string& message);

}  // namespace vexlon::tui
