/*
 * Drives a program inside a private tmux server through the tmux command line. Each operation runs
 * tmux as a child through RunCommand, with -S naming a socket in the test's TempDir, so the
 * servers of different tests stay apart. Start must come first, because it sets socket_. Start
 * writes run.sh, which saves the program's pid, its exit status and stty settings from before and
 * after into files in that directory. ExpectRestored and Pid read those files back.
 */
#include "support/tmux_session.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace vexlon::testing {

// When the file cannot be opened nothing is copied, so the result is empty; Pid relies on this.
std::string ReadWholeFile(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Skips from each ESC through the next 'm', so "\x1b[1mOK\x1b[0m" becomes "OK".
std::string WithoutEscapes(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b') {
      while (i < s.size() && s[i] != 'm') ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

bool TmuxInstalled() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // Empty PATH entries are skipped; the tmux found must be executable.
    if (!dir.empty() && ::access((std::filesystem::path(dir) / "tmux").c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string RunCommand(const std::vector<std::string>& argv, bool capture) {
  int out[2];
  // If the pipe cannot be made, the command does not run and the result is empty.
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(capture ? out[1] : devnull, 1);
    ::dup2(devnull, 0);
    ::dup2(devnull, 2);
    ::close(out[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return text;
}

TmuxSession::~TmuxSession() {
  // Ending the server also ends the program and the script's final sleep.
  if (started_) RunCommand({"tmux", "-S", socket_, "kill-server"}, false);
}

void TmuxSession::Start(const std::vector<std::string>& argv, const std::string& term, int width, int height,
                        const std::vector<std::string>& env) {
  socket_ = (dir_.path() / "tmux.sock").string();
  std::string command;
  for (const auto& a : argv) command += " '" + a + "'";
  // The script cds to its own directory, so its records land next to it. stty -g saves the
  // terminal modes as a string that can be compared later. $! is the background program's pid, and
  // wait gives its status. exec sleep 600 keeps the pane alive, so the final screen can still be
  // read.
  dir_.Write("run.sh",
             "#!/bin/sh\n"
             "cd \"$(dirname \"$0\")\"\n"
             "stty -g > before\n"
             "TERM='" +
                 term + "'" + command +
                 " &\n"
                 "echo $! > pid\n"
                 "wait $!\n"
                 "echo $? > status\n"
                 "stty -g > after\n"
                 "echo 'SHELL BACK'\n"
                 "exec sleep 600\n");
  // -f /dev/null keeps any user configuration out, -d leaves the session detached, and -u makes
  // tmux use UTF-8.
  std::vector<std::string> args{"tmux",        "-u",
                                "-S",          socket_,
                                "-f",          "/dev/null",
                                "new-session", "-d",
                                "-x",          std::to_string(width),
                                "-y",          std::to_string(height)};
  for (const auto& e : env) {
    args.push_back("-e");
    args.push_back(e);
  }
  args.push_back("sh");
  args.push_back((dir_.path() / "run.sh").string());
  RunCommand(args, false);
  started_ = true;
}

std::string TmuxSession::Screen(bool escapes) const {
  std::vector<std::string> args{"tmux", "-S", socket_, "capture-pane", "-p"};
  if (escapes) args.push_back("-e");
  return RunCommand(args);
}

void TmuxSession::Keys(const std::vector<std::string>& names) const {
  std::vector<std::string> args{"tmux", "-S", socket_, "send-keys"};
  args.insert(args.end(), names.begin(), names.end());
  RunCommand(args);
}

void TmuxSession::Type(const std::string& text) const { RunCommand({"tmux", "-S", socket_, "send-keys", "-l", text}); }

void TmuxSession::Raw(const std::string& bytes) const {
  std::vector<std::string> args{"tmux", "-S", socket_, "send-keys", "-H"};
  for (char c : bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    // Each byte becomes two hex digits, high nibble first; ESC (0x1b) becomes "1b".
    args.push_back({kHex[byte >> 4], kHex[byte & 15]});
  }
  RunCommand(args);
}

void TmuxSession::Resize(int width, int height) const {
  RunCommand({"tmux", "-S", socket_, "resize-window", "-x", std::to_string(width), "-y", std::to_string(height)});
}

bool TmuxSession::WaitFor(const std::string& text, bool gone, std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Matches the plain screen, without escapes. It returns true as soon as the text is present
    // (or, with gone, absent), and checks again every 50 ms.
    bool shown = Screen().find(text) != std::string::npos;
    if (shown != gone) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void TmuxSession::ExpectRestored(const std::string& status, const std::string& gone_text) const {
  // ASSERT leaves only this function, so without the marker the other checks are skipped.
  ASSERT_TRUE(WaitFor("SHELL BACK")) << Screen();
  // The script writes "$?" followed by a newline, hence the appended "\n".
  EXPECT_EQ(ReadWholeFile(dir_.path() / "status"), status + "\n");
  std::string before = ReadWholeFile(dir_.path() / "before");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(ReadWholeFile(dir_.path() / "after"), before) << "terminal modes restored";
  EXPECT_EQ(Screen().find(gone_text), std::string::npos) << "the alternate screen was left";
}

int TmuxSession::Pid() const {
  std::string pid = ReadWholeFile(dir_.path() / "pid");
  // The pid is -1 until the script has written it; stoi ignores the trailing newline.
  return pid.empty() ? -1 : std::stoi(pid);
}

}  // namespace vexlon::testing
