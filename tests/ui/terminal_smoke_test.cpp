// The real terminal backend, end to end: a small demo program on the widget
// layer runs inside a private tmux server, which types keys at it, resizes its
// window and reads its screen back, under the terminal types the interface
// must work with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

namespace vexlon::ui {
namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Text with its SGR escape sequences taken out.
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
    if (!dir.empty() && ::access((std::filesystem::path(dir) / "tmux").c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Runs argv and returns its standard output. A command that starts a tmux
// server must not capture: the server keeps the descriptors it was started with.
std::string RunCommand(const std::vector<std::string>& argv, bool capture = true) {
  int out[2];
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

// A private tmux server running the demo through a small shell script that
// records the terminal modes before and after, and how the demo ended.
class TerminalSmokeTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed; the terminal smoke test needs it";
    // The server's socket lives in the test's own directory, which goes with it.
    socket_ = (dir_.path() / "tmux.sock").string();
    dir_.Write("run.sh",
               "#!/bin/sh\n"
               "cd \"$(dirname \"$0\")\"\n"
               "stty -g > before\n"
               "TERM=\"$DEMO_TERM\" \"$DEMO\" &\n"
               "echo $! > pid\n"
               "wait $!\n"
               "echo $? > status\n"
               "stty -g > after\n"
               "echo 'SHELL BACK'\n"
               "exec sleep 600\n");
  }
  void TearDown() override {
    if (started_) RunCommand({"tmux", "-S", socket_, "kill-server"}, false);
  }

  void Start(const char* term) {
    std::string script = (dir_.path() / "run.sh").string();
    RunCommand({"tmux", "-u", "-S", socket_, "-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "30", "-e",
         std::string("DEMO=") + UI_DEMO_BINARY, "-e", std::string("DEMO_TERM=") + term, "sh", script},
        false);
    started_ = true;
    ASSERT_TRUE(WaitFor("F10 Quit")) << Screen();
  }
  std::string Screen(bool escapes = false) {
    std::vector<std::string> args{"tmux", "-S", socket_, "capture-pane", "-p"};
    if (escapes) args.push_back("-e");
    return RunCommand(args);
  }
  void Keys(const std::vector<std::string>& names) {
    std::vector<std::string> args{"tmux", "-S", socket_, "send-keys"};
    args.insert(args.end(), names.begin(), names.end());
    RunCommand(args);
  }
  // Waits until the screen shows text (or, with gone, no longer shows it).
  bool WaitFor(const std::string& text, bool gone = false) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      bool shown = Screen().find(text) != std::string::npos;
      if (shown != gone) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // The demo has ended: the shell is back, the terminal modes are as before.
  void ExpectTerminalRestored(const std::string& status) {
    ASSERT_TRUE(WaitFor("SHELL BACK")) << Screen();
    EXPECT_EQ(ReadFile(dir_.path() / "status"), status + "\n");
    std::string before = ReadFile(dir_.path() / "before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(ReadFile(dir_.path() / "after"), before) << "terminal modes restored";
    EXPECT_EQ(Screen().find("F10 Quit"), std::string::npos) << "the alternate screen was left";
  }

  testing::TempDir dir_;
  std::string socket_;
  bool started_ = false;
};

TEST_P(TerminalSmokeTest, KeysColoursResizeAndCleanExit) {
  Start(GetParam());
  EXPECT_NE(Screen().find("宽字符 ok"), std::string::npos) << "wide characters";

  Keys({"/", "a", "b", "c"});
  EXPECT_TRUE(WaitFor("text abc")) << Screen();
  Keys({"Escape"});
  EXPECT_TRUE(WaitFor("key Esc ")) << Screen();
  Keys({"Down", "Down"});
  EXPECT_TRUE(WaitFor("row 3 ")) << Screen();

  // The selected row is black on aqua (aqua is colour 14, or 6 with 8 colours).
  std::string selected_row;
  std::stringstream coloured(Screen(true));
  for (std::string line; std::getline(coloured, line);) {
    if (WithoutEscapes(line).starts_with("3 ")) selected_row = line;
  }
  EXPECT_NE(selected_row.find("\x1b[30m"), std::string::npos) << selected_row;
  EXPECT_TRUE(selected_row.find("\x1b[106m") != std::string::npos || selected_row.find("\x1b[46m") != std::string::npos)
      << selected_row;

  struct KeyCase {
    const char* key;
    const char* shows;
  };
  Keys({"End"});
  EXPECT_TRUE(WaitFor("row 1000000 ")) << Screen();
  EXPECT_NE(Screen().find("\n1000000 "), std::string::npos) << "a million rows: the last page is drawn";
  for (const auto& k : {KeyCase{"Home", "row 1 "}, KeyCase{"PPage", "key PgUp "}, KeyCase{"NPage", "row 27 "},
                        KeyCase{"BTab", "key Backtab "}, KeyCase{"F2", "key F2 "}, KeyCase{"F5", "key F5 "},
                        KeyCase{"Left", "key Left "}}) {
    Keys({k.key});
    EXPECT_TRUE(WaitFor(k.shows)) << k.key << "\n" << Screen();
  }

  Keys({"F1"});
  EXPECT_TRUE(WaitFor("Demo help")) << Screen();
  Keys({"F1"});
  EXPECT_TRUE(WaitFor("Demo help", true)) << Screen();

  Keys({"L"});
  EXPECT_TRUE(WaitFor("key L ")) << Screen();
  EXPECT_TRUE(WaitFor("NOISE FROM STANDARD ERROR", true)) << "a full repaint wipes foreign output\n" << Screen();

  RunCommand({"tmux", "-S", socket_, "resize-window", "-x", "60", "-y", "15"});
  EXPECT_TRUE(WaitFor("size 60x15")) << Screen();
  std::stringstream lines(Screen());
  std::string text;
  int count = 0;
  while (std::getline(lines, text)) {
    ++count;
    EXPECT_LE(text.size(), 60u * 3) << text;
  }
  EXPECT_EQ(count, 15);
  EXPECT_NE(Screen().find("F10 Quit"), std::string::npos) << "the footer follows the new bottom";

  Keys({"F10"});
  ExpectTerminalRestored("0");
  EXPECT_NE(Screen().find("ui_demo: finished after"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalSmokeTest, ::testing::Values("xterm-256color", "screen", "tmux-256color"),
                         [](const auto& test_info) {
                           std::string name = test_info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

class TerminalRestoreTest : public TerminalSmokeTest {};

TEST_F(TerminalRestoreTest, AfterSigterm) {
  Start("xterm-256color");
  std::string pid = ReadFile(dir_.path() / "pid");
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(::kill(std::stoi(pid), SIGTERM), 0);
  ExpectTerminalRestored(std::to_string(128 + SIGTERM));
}

TEST_F(TerminalRestoreTest, AfterACrash) {
  Start("xterm-256color");
  Keys({"!"});
  ExpectTerminalRestored(std::to_string(128 + SIGABRT));
}

}  // namespace
}  // namespace vexlon::ui
