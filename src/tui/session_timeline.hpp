#pragma once
// The timeline pane of the sessions page: the selected session's particulars,
// then one line per packet in the order the correlator attached them.
#include <string>

#include "session/session.hpp"
#include "util/time.hpp"

namespace vexlon::tui {

// The pane's markup text; open sessions' durations run up to now.
std::string SessionTimelineText(const session::Session& s, const util::Timestamp& now);

// The pane's title (plain text): " Session: <user> — <session id> ".
std::string SessionTimelineTitle(const session::Session& s);

}  // namespace vexlon::tui
