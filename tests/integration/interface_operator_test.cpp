// The interface where the real terminal matters: an 80-column screen that
// still reads a failed capture whole and keeps the quit key, the failure
// written again once the terminal is back, the end of --duration named, and a
// terminal with no full screen refused before it is taken.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/terminal_cells.hpp"
#include "support/test_support.hpp"
#include "support/tmux_session.hpp"
#include "ui/color.hpp"

namespace vexlon {
namespace {

// The screen's rows run together, so a line the terminal wrapped reads whole.
std::string Flowing(const std::string& screen) {
  std::string out = screen;
  out.erase(std::remove(out.begin(), out.end(), '\n'), out.end());
  return out;
}

class InterfaceOperatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed; the interface tests need it";
    port_ = testing::FreeUDPPort();
  }
  void Start(std::vector<std::string> args, const std::string& term = "xterm-256color",
             const std::string& wait_for = "F10 Quit") {
    args.insert(args.begin(), testing::VexlonBinary());
    // A home of its own: no configuration or presets of the machine's user.
    tmux_.Start(args, term, 80, 24, {"HOME=" + dir_.path().string()});
    ASSERT_TRUE(tmux_.WaitFor(wait_for)) << tmux_.Screen();
  }
  std::string Listen() const { return "127.0.0.1:" + std::to_string(port_); }

  testing::TempDir dir_;
  testing::TmuxSession tmux_{dir_};
  int port_ = 0;
};

TEST_F(InterfaceOperatorTest, AFailedCaptureReadsWholeAt80ColumnsAndAgainAfterwards) {
  // The port is taken: the receiver cannot bind it.
  const int taken = testing::HoldUDPPort(port_);
  ASSERT_GE(taken, 0);
  Start({"--listen", Listen()});
  ASSERT_TRUE(tmux_.WaitFor("Capture failed:")) << tmux_.Screen();
  const std::string failure = "Capture failed: listening on " + Listen() + ": bind: address already in use";
  EXPECT_NE(Flowing(tmux_.Screen()).find(failure), std::string::npos) << tmux_.Screen();
  const std::string coloured = tmux_.Screen(true);
  EXPECT_EQ(testing::TerminalCells(coloured).ColourOf("Capture failed: listening", "Capture failed:"), ui::colors::kRed)
      << coloured;
  tmux_.Keys({"F10"});
  tmux_.ExpectRestored("1", "F10 Quit");
  EXPECT_NE(Flowing(tmux_.Screen())
                .find("Error: capture failed: listening on " + Listen() + ": bind: address already in use"),
            std::string::npos)
      << tmux_.Screen();
  ::close(taken);
}

TEST_F(InterfaceOperatorTest, TheEndOfDurationIsNamed) {
  Start({"--listen", Listen(), "--duration", "1s"});
  ASSERT_TRUE(tmux_.WaitFor("Duration reached: the capture has stopped")) << tmux_.Screen();
  EXPECT_EQ(tmux_.Screen().find("End of file"), std::string::npos) << tmux_.Screen();
  tmux_.Keys({"F10"});
  tmux_.ExpectRestored("0", "F10 Quit");
}

// Typed at 80 columns, a filter that does not parse says where and why on the
// status line; the footer still names the quit key.
TEST_F(InterfaceOperatorTest, AnInvalidFilterSaysWhyAt80Columns) {
  Start({"--listen", Listen()});
  EXPECT_NE(tmux_.Screen().find("│F10 Quit"), std::string::npos) << tmux_.Screen();
  tmux_.Keys({"/"});
  tmux_.Type("User-Name ==");
  ASSERT_TRUE(tmux_.WaitFor(" Filter: parse error at position 12: ")) << tmux_.Screen();
  const std::string coloured = tmux_.Screen(true);
  EXPECT_EQ(testing::TerminalCells(coloured).ColourOf("Filter: parse error", "parse error"), ui::colors::kRed)
      << coloured;
  tmux_.Type(" \"x\"");
  ASSERT_TRUE(tmux_.WaitFor("parse error", true)) << tmux_.Screen();
  tmux_.Keys({"F10"});
  tmux_.ExpectRestored("0", "F10 Quit");
}

// A terminal that cannot move the cursor has no full screen to give: refused
// before anything is drawn, as a terminal type nobody knows is.
TEST_F(InterfaceOperatorTest, ADumbTerminalIsRefused) {
  for (const char* term : {"dumb", "no-such-terminal-type"}) {
    SCOPED_TRACE(term);
    testing::TempDir dir;
    testing::TmuxSession session(dir);
    session.Start({testing::VexlonBinary(), "--listen", Listen()}, term, 80, 24, {"HOME=" + dir.path().string()});
    ASSERT_TRUE(session.WaitFor("SHELL BACK")) << session.Screen();
    EXPECT_NE(session.Screen().find(std::string("Error: cannot use the terminal type \"") + term + "\""),
              std::string::npos)
        << session.Screen();
    session.ExpectRestored("1", "F10 Quit");
  }
}

}  // namespace
}  // namespace vexlon
