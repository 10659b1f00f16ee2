#pragma once
// A program running in a private tmux server, for end-to-end tests of the
// full-screen interface: keys are typed at it, its screen is read back (with or
// without colours), and a small shell script around it records the terminal
// modes before and after and how the program ended.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace vexlon::testing {

bool TmuxInstalled();

// Runs argv and returns its standard output. A command that starts a tmux
// server must not capture: the server keeps the descriptors it was started with.
std::string RunCommand(const std::vector<std::string>& argv, bool capture = true);

// Text with its SGR escape sequences taken out.
std::string WithoutEscapes(const std::string& s);

std::string ReadWholeFile(const std::filesystem::path& p);

class TmuxSession {
 public:
  // The server's socket and the script's records live in dir.
  explicit TmuxSession(const TempDir& dir) : dir_(dir) {}
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts argv (argv[0] a path) under TERM=term in a width x height window,
  // with env entries ("KEY=value") added to its environment.
  void Start(const std::vector<std::string>& argv, const std::string& term, int width, int height,
             const std::vector<std::string>& env = {});
  std::string Screen(bool escapes = false) const;
  // tmux key names ("F10", "Escape", "C-c") or literal characters.
  void Keys(const std::vector<std::string>& names) const;
  // Types text literally.
  void Type(const std::string& text) const;
  // Writes bytes to the program as its terminal would (a mouse report).
  void Raw(const std::string& bytes) const;
  void Resize(int width, int height) const;
  // Waits until the screen shows text (or, with gone, no longer shows it).
  bool WaitFor(const std::string& text, bool gone = false,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // The program has ended with status: the shell is back, the terminal modes
  // are as before it started.
  void ExpectRestored(const std::string& status, const std::string& gone_text) const;
  // The program's process id, once started.
  int Pid() const;

 private:
  const TempDir& dir_;
  std::string socket_;
  bool started_ = false;
};

}  // namespace vexlon::testing
