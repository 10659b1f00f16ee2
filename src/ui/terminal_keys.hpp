#pragma once
// How the terminal's keys become Keys: the codes ncurses reports, and the key
// sequences xterm, tmux, screen and rxvt send that their terminfo entries do not
// always list (Home and End above all), so the same keys work under each.
#include <optional>

#include "ui/key.hpp"

namespace vexlon::ui::terminal_keys {

// Teaches the running ncurses screen the extra sequences it does not know yet.
void DefineExtraKeys();
// The code ncurses reports for "ESC [ <", the start of an SGR mouse report,
// once DefineMouseReport has taught it; the report's rest follows as characters.
inline constexpr int kMouseReportCode = 0x7f00;
// Takes "ESC [ <" away from ncurses' own mouse decoding (xterm's entry names it
// the mouse key, which ncurses would decode only with its own mouse set up), so
// every terminal's SGR reports reach us the same way.
void DefineMouseReport();
// The Key for an ncurses key code; nullopt for codes the interface has no use for.
std::optional<Key> FromCurses(int code);

}  // namespace vexlon::ui::terminal_keys
