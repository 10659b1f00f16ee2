#pragma once
// The main page's status line, rendered from plain values: the feed's counters
// and how the capture source is doing.
#include <string>

#include "feed/feed.hpp"

namespace vexlon::tui {

struct SourceState {
  std::string capture_error;  // set once when the capture source fails
  bool ended = false;         // the source ran out of input: a capture file read to its end
};

struct StatusLine {
  std::string source_name;
  feed::FeedStatus feed;
  SourceState source;
  // Names in the active filter that the dictionary does not know, or empty.
  std::string unknown_names;
  // A word on what a key just did (plain text), or empty.
  std::string notice;
  // The selection follows new packets (tail mode).
  bool tailing = false;
};

// Markup; every text from outside is escaped.
std::string StatusText(const StatusLine& line);

}  // namespace vexlon::tui
