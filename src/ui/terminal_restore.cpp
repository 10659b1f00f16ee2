/*
 * Keeps the terminal's descriptor, saved modes and reset sequence in static storage, and arms
 * handlers for crash signals and for stop signals still at their default. The handler, exit and
 * the normal path all reach RestoreNow, whose armed flag restores at most once. Install saves the
 * modes, SetResetSequence adds the sequence later, and Uninstall puts back the previous handlers.
 */
#include "ui/terminal_restore.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "util/write_all.hpp"

namespace vexlon::ui::terminal_restore {
namespace {

constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::array kStopSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Everything the handler reads is plain static data written before it is armed.
int g_tty_fd = -1;
termios g_modes{};
char g_reset[512];
size_t g_reset_len = 0;
std::atomic<bool> g_armed{false};
struct sigaction g_previous[65];
bool g_installed[65];

void OnSignal(int sig, siginfo_t* info, void*) {
  // Restoring before the previous handling runs means a default termination or core dump leaves
  // the terminal in its saved modes.
  RestoreNow();
  ::sigaction(sig, &g_previous[sig], nullptr);
  // A fault returns to the faulting instruction, which now meets the previous
  // handling; a sent signal is sent again.
  bool fault = info != nullptr && info->si_code > 0 && sig != SIGABRT &&
               std::find(kStopSignals.begin(), kStopSignals.end(), sig) == kStopSignals.end();
  if (!fault) ::raise(sig);
}

void InstallOne(int sig) {
  struct sigaction action {};
  action.sa_sigaction = OnSignal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  g_installed[sig] = ::sigaction(sig, &action, &g_previous[sig]) == 0;
}

void AtExit() { RestoreNow(); }

}  // namespace

void Install(int tty_fd, const termios& saved_modes) {
  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(AtExit) == 0;
  g_tty_fd = tty_fd;
  g_modes = saved_modes;
  g_reset_len = 0;
  for (int sig : kCrashSignals) InstallOne(sig);
  for (int sig : kStopSignals) {
    struct sigaction current {};
    // Only a stop signal left at its default is taken over; one the program handles or ignores
    // keeps its own handler.
    if (::sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL) {
      InstallOne(sig);
    }
  }
  g_armed.store(true);
}

void SetResetSequence(std::string_view sequence) {
  // Disarmed while the buffer is rewritten, so a signal meanwhile writes no half-copied sequence;
  // anything past 512 bytes is cut off.
  g_armed.store(false);
  g_reset_len = std::min(sequence.size(), sizeof g_reset);
  std::memcpy(g_reset, sequence.data(), g_reset_len);
  g_armed.store(true);
}

void Uninstall() {
  g_armed.store(false);
  for (size_t sig = 0; sig < std::size(g_installed); ++sig) {
    if (!g_installed[sig]) continue;
    ::sigaction(static_cast<int>(sig), &g_previous[sig], nullptr);
    g_installed[sig] = false;
  }
}

void RestoreNow() noexcept {
  // The exchange lets only the first caller restore, so a signal during exit, or a second signal,
  // writes nothing again.
  if (!g_armed.exchange(false)) return;
  if (g_reset_len > 0) util::WriteAll(g_tty_fd, std::string_view(g_reset, g_reset_len));
  ::tcsetattr(g_tty_fd, TCSANOW, &g_modes);
}

}  // namespace vexlon::ui::terminal_restore
