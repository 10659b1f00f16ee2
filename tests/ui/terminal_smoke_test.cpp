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

#include "support/tmux_session.hpp"

namespace vexlon::ui {
namespace {

using namespace std::chrono_literals;

using testing::RunCommand;
using testing::WithoutEscapes;

// The demo in a private tmux server, under the terminal types the interface
// must work with.
class TerminalSmokeTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!testing::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed; the terminal smoke test needs it";
  }
  void Start(const char* term) {
    tmux_.Start({UI_DEMO_BINARY}, term, 100, 30);
    ASSERT_TRUE(WaitFor("F10 Quit")) << Screen();
  }
  std::string Screen(bool escapes = false) { return tmux_.Screen(escapes); }
  void Keys(const std::vector<std::string>& names) { tmux_.Keys(names); }
  bool WaitFor(const std::string& text, bool gone = false) { return tmux_.WaitFor(text, gone); }
  void ExpectTerminalRestored(const std::string& status) { tmux_.ExpectRestored(status, "F10 Quit"); }

  testing::TempDir dir_;
  testing::TmuxSession tmux_{dir_};
};

TEST_P(TerminalSmokeTest, KeysColoursResizeAndCleanExit) {
  Start(GetParam());
  EXPECT_NE(Screen().find("宽字符 ok"), std::string::npos) << "wide characters";
  EXPECT_NE(Screen().find("ok cafe\u0301 end"), std::string::npos) << "a combining mark, on its letter";

  Keys({"/", "a", "b", "c"});
  EXPECT_TRUE(WaitFor("text abc")) << Screen();
  Keys({"Escape"});
  EXPECT_TRUE(WaitFor("key Esc ")) << Screen();
  Keys({"Down", "Down"});
  EXPECT_TRUE(WaitFor("row 3 ")) << Screen();

  // The selected row is black on aqua (aqua is colour 14, or 6 with 8 colours).
  std::string selected_row;
  // Screen(true) keeps the escape sequences so colours can be checked, and WithoutEscapes strips
  // them only to find the line whose text begins "3 ", the row that two Downs selected.
  std::stringstream coloured(Screen(true));
  for (std::string line; std::getline(coloured, line);) {
    if (WithoutEscapes(line).starts_with("3 ")) selected_row = line;
  }
  EXPECT_NE(selected_row.find("\x1b[30m"), std::string::npos) << selected_row;
  // In the standard terminal colour codes, 30 is a black foreground, 106 the bright cyan
  // background for colour 14, and 46 the plain cyan one for colour 6 when only 8 colours exist.
  EXPECT_TRUE(selected_row.find("\x1b[106m") != std::string::npos || selected_row.find("\x1b[46m") != std::string::npos)
      << selected_row;

  struct KeyCase {
    const char* key;
    const char* shows;
  };
  Keys({"End"});
  // End jumps to the last data row; the table holds a header plus a million rows, and only a line
  // starting "1000000 " proves the last page was actually drawn.
  EXPECT_TRUE(WaitFor("row 1000000 ")) << Screen();
  EXPECT_NE(Screen().find("\n1000000 "), std::string::npos) << "a million rows: the last page is drawn";
  // Each expected text ends in a space, so "row 1 " cannot match "row 10" or "row 1000000". From
  // row 1, NPage moves the selection down a page to row 27 in the 30-line window.
  for (const auto& k : {KeyCase{"Home", "row 1 "}, KeyCase{"PPage", "key PgUp "}, KeyCase{"NPage", "row 27 "},
                        KeyCase{"BTab", "key Backtab "}, KeyCase{"F2", "key F2 "}, KeyCase{"F5", "key F5 "},
                        KeyCase{"Left", "key Left "}}) {
    Keys({k.key});
    EXPECT_TRUE(WaitFor(k.shows)) << k.key << "\n" << Screen();
  }

  Keys({"F1"});
  EXPECT_TRUE(WaitFor("Demo help")) << Screen();
  Keys({"F1"});
  // With gone set to true, WaitFor waits for the text to disappear, so the second F1 must have
  // switched back to the main page.
  EXPECT_TRUE(WaitFor("Demo help", true)) << Screen();

  Keys({"L"});
  EXPECT_TRUE(WaitFor("key L ")) << Screen();
  // L makes the demo write noise to standard error and then ask for a full repaint, so the noise
  // must be gone from the screen afterwards.
  EXPECT_TRUE(WaitFor("NOISE FROM STANDARD ERROR", true)) << "a full repaint wipes foreign output\n" << Screen();

  // After shrinking to 60x15, each line may take up to 3 bytes per column, which leaves room for
  // multi-byte UTF-8. Exactly 15 lines means nothing was drawn past the new bottom.
  tmux_.Resize(60, 15);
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
  // F10 stops the application normally, so an exit status of "0" is expected along with a restored
  // terminal.
  ExpectTerminalRestored("0");
  EXPECT_NE(Screen().find("ui_demo: finished after"), std::string::npos);
}

// gtest names may hold only letters, digits and underscores, so "xterm-256color" becomes
// "xterm_256color".
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalSmokeTest, ::testing::Values("xterm-256color", "screen", "tmux-256color"),
                         [](const auto& test_info) {
                           std::string name = test_info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// Deriving reuses the tmux fixture and its skip check, while TEST_F runs each case once with a
// single terminal type.
class TerminalRestoreTest : public TerminalSmokeTest {};

TEST_F(TerminalRestoreTest, AfterSigterm) {
  Start("xterm-256color");
  ASSERT_GT(tmux_.Pid(), 0);
  ASSERT_EQ(::kill(tmux_.Pid(), SIGTERM), 0);
  // The expected status follows the shell convention of 128 plus the signal number: 143 for
  // SIGTERM.
  ExpectTerminalRestored(std::to_string(128 + SIGTERM));
}

TEST_F(TerminalRestoreTest, AfterACrash) {
  Start("xterm-256color");
  // With the table focused, "!" makes the demo call abort, so the status is 128 plus SIGABRT.
  Keys({"!"});
  ExpectTerminalRestored(std::to_string(128 + SIGABRT));
}

}  // namespace
}  // namespace vexlon::ui
