#pragma once
// Gives the terminal back if the process dies while the interface owns it: a
// crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), exit() from anywhere,
// or a SIGTERM, SIGINT, SIGHUP or SIGQUIT that nobody else handles. Whoever
// handles those signals themselves (the program's own shutdown) keeps them, and
// the interface's normal way out restores the terminal.
#include <termios.h>

#include <string_view>

namespace vexlon::ui::terminal_restore {

// Installs the handlers. Call before ncurses starts, so it leaves the signals to
// us; then the terminal's modes are those found at this point.
void Install(int tty_fd, const termios& saved_modes);
// The terminal's own reset sequence (leave the alternate screen, show the
// cursor, plain attributes), known once ncurses has read the terminal's
// description.
void SetResetSequence(std::string_view sequence);
// Puts back the handlers found by Install(); the terminal is being restored the
// normal way.
void Uninstall();
// Writes the reset sequence and restores the saved modes, once. Async-signal-safe.
void RestoreNow() noexcept;

}  // namespace vexlon::ui::terminal_restore
