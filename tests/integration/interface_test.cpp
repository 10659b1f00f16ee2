// The full-screen interface end to end: the real executable in a private tmux
// server, fed datagrams on its --listen port, typed at, and read back from the
// screen with its colours.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "support/frames.hpp"
#include "support/terminal_cells.hpp"
#include "support/test_support.hpp"
#include "support/tmux_session.hpp"
#include "support/wire.hpp"
#include "ui/color.hpp"

namespace vexlon {
namespace {

using testing::TerminalCells;
using testing::WireBuilder;
namespace colors = ui::colors;

std::vector<uint8_t> Request(std::string_view user, uint8_t id) {
  return WireBuilder(1, id).String(1, user).IPv4(4, "10.0.0.1").U32(5, 7).Bytes();
}
std::vector<uint8_t> Reject(std::string_view user, uint8_t id) {
  return WireBuilder(3, id).String(1, user).String(18, "bad password").Bytes();
}
std::vector<uint8_t> Accept(uint8_t id) { return WireBuilder(2, id).String(18, "welcome").Bytes(); }
std::vector<uint8_t> AccountingStart(std::string_view user, std::string_view session, uint8_t id) {
  return WireBuilder(4, id).String(1, user).IPv4(4, "10.0.0.2").U32(40, 1).String(44, session).Bytes();
}

class InterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed; the interface tests need it";
    port_ = testing::FreeUDPPort();
  }
  void Start(std::vector<std::string> args, const std::string& wait_for = "F10 Quit") {
    args.insert(args.begin(), testing::VexlonBinary());
    // A home of its own: no configuration or presets of the machine's user.
    tmux_.Start(args, "xterm-256color", 160, 40, {"HOME=" + dir_.path().string()});
    ASSERT_TRUE(tmux_.WaitFor(wait_for)) << tmux_.Screen();
  }
  std::string Listen() const { return "127.0.0.1:" + std::to_string(port_); }

  testing::TempDir dir_;
  testing::TmuxSession tmux_{dir_};
  int port_ = 0;
};

TEST_F(InterfaceTest, LiveListFilterCompletionFollowHelpAndQuit) {
  Start({"--listen", Listen()});
  testing::SendUDP(port_,
                   {Request("alice", 1), Reject("alice", 1), AccountingStart("bob", "S-42", 2), Request("carol", 3)});
  ASSERT_TRUE(tmux_.WaitFor("Captured: 4")) << tmux_.Screen();
  ASSERT_TRUE(tmux_.WaitFor("Acct-Req")) << tmux_.Screen();

  // TYPE and RESULT cells in their colours: aqua requests, red rejects.
  std::string coloured = tmux_.Screen(true);
  TerminalCells cells(coloured);
  // The selection rests on the first row, black on aqua.
  auto selected = cells.StyleOf("alice");
  ASSERT_TRUE(selected) << coloured;
  EXPECT_EQ(selected->fg, colors::kBlack) << coloured;
  EXPECT_EQ(selected->bg, colors::kAqua) << coloured;
  EXPECT_EQ(cells.ColourOf("Auth-Req", "carol"), colors::kAqua) << coloured;
  EXPECT_EQ(cells.ColourOf("Auth-Reject", "Auth-Reject"), colors::kRed) << coloured;
  EXPECT_EQ(cells.ColourOf("Reject", "Auth-Reject"), colors::kRed) << "the RESULT cell: " << coloured;

  // Typing narrows the list on valid texts: green, then red.
  tmux_.Keys({"/"});
  tmux_.Type("User-Name == \"alice\"");
  ASSERT_TRUE(tmux_.WaitFor("Matched: 2")) << tmux_.Screen();
  EXPECT_TRUE(tmux_.WaitFor("Acct-Req", true)) << tmux_.Screen();
  coloured = tmux_.Screen(true);
  EXPECT_EQ(TerminalCells(coloured).ColourOf("User-Name == \"alice\"", "Filter:"), colors::kGreen) << coloured;
  tmux_.Type(" AND");
  ASSERT_TRUE(tmux_.WaitFor("\"alice\" AND")) << tmux_.Screen();
  coloured = tmux_.Screen(true);
  EXPECT_EQ(TerminalCells(coloured).ColourOf("User-Name == \"alice\" AND", "Filter:"), colors::kRed) << coloured;
  EXPECT_NE(tmux_.Screen().find("Matched: 2"), std::string::npos) << "the last good filter stays";

  // Tab completes an attribute name.
  tmux_.Keys({"C-u"});
  tmux_.Type("acct-session-i");
  tmux_.Keys({"Tab"});
  ASSERT_TRUE(tmux_.WaitFor("Filter: Acct-Session-Id")) << tmux_.Screen();

  // "s" on bob's accounting packet follows his session.
  tmux_.Keys({"C-u", "Escape"});
  ASSERT_TRUE(tmux_.WaitFor("Matched: 4")) << tmux_.Screen();
  // The unknown name listed nothing on the way, so the selection was cleared:
  // Home picks the first row again.
  tmux_.Keys({"Home", "Down", "Down", "s"});
  ASSERT_TRUE(tmux_.WaitFor("Filter: Acct-Session-Id == \"S-42\"")) << tmux_.Screen();
  EXPECT_TRUE(tmux_.WaitFor("Matched: 1")) << tmux_.Screen();

  tmux_.Keys({"F1"});
  ASSERT_TRUE(tmux_.WaitFor("Keyboard Shortcuts:")) << tmux_.Screen();
  tmux_.Keys({"F1"});
  ASSERT_TRUE(tmux_.WaitFor("Keyboard Shortcuts:", true)) << tmux_.Screen();

  tmux_.Keys({"F10"});
  tmux_.ExpectRestored("0", "F10 Quit");
}

// A real exchange through the mirror: the request waits ("…") until its
// answer comes, then both rows show the latency, white, and the detail pane of
// the request names its answer.
TEST_F(InterfaceTest, TheLatencyColumnShowsARealExchange) {
  Start({"--listen", Listen()});
  ASSERT_TRUE(tmux_.WaitFor(" LATENCY")) << tmux_.Screen();
  testing::SendUDP(port_, {Request("dave", 7)});
  ASSERT_TRUE(tmux_.WaitFor("Captured: 1")) << tmux_.Screen();
  ASSERT_TRUE(tmux_.WaitFor("…")) << tmux_.Screen();
  ASSERT_TRUE(tmux_.WaitFor("Answer        none yet")) << tmux_.Screen();
  testing::SendUDP(port_, {Accept(7)});
  ASSERT_TRUE(tmux_.WaitFor("Answer        Access-Accept #2 at")) << tmux_.Screen();

  const std::string screen = testing::WithoutEscapes(tmux_.Screen());
  const std::regex row(R"(^\d\d:\d\d:\d\d\.\d{3} (Auth-Req|Auth-Accept) .* (\d+\.\d{3} ms)$)");
  std::map<std::string, std::string> latency;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row)) latency[m[1]] = m[2];
  }
  ASSERT_EQ(latency.size(), 2u) << screen;
  EXPECT_EQ(latency["Auth-Req"], latency["Auth-Accept"]) << screen;
  EXPECT_NE(screen.find("  Latency       " + latency["Auth-Req"] + " from the first transmission"), std::string::npos)
      << screen;
  const std::string coloured = tmux_.Screen(true);
  EXPECT_EQ(TerminalCells(coloured).ColourOf(latency["Auth-Accept"], "Auth-Accept"), colors::kWhite) << coloured;
  tmux_.Keys({"F10"});
  tmux_.ExpectRestored("0", "F10 Quit");
}

// Packet text reaches the screen as written: brackets are not colour tags and
// an escape sequence is drawn, never sent to the terminal.
TEST_F(InterfaceTest, HostileUserNamesAreShownAsWritten) {
  Start({"--listen", Listen()});
  testing::SendUDP(port_, {Request("[red]x", 1), Request("ev\x1b[2J\x1b]52;c;QUFB\x07il", 2)});
  ASSERT_TRUE(tmux_.WaitFor("Captured: 2")) << tmux_.Screen();
  ASSERT_TRUE(tmux_.WaitFor("ev\\x1b[2J\\x1b]52;c;QUFB\\ail")) << tmux_.Screen();
  const std::string coloured = tmux_.Screen(true);
  auto bracketed = TerminalCells(coloured).StyleOf("[red]x");
  ASSERT_TRUE(bracketed) << "shown whole, in one style: " << coloured;
  EXPECT_NE(bracketed->fg, colors::kRed) << "no red from packet text: " << coloured;
  tmux_.Keys({"Down"});
  ASSERT_TRUE(tmux_.WaitFor("= ev\\x1b[2J\\x1b]52;c;QUFB\\ail")) << tmux_.Screen();
  EXPECT_NE(tmux_.Screen().find("F10 Quit"), std::string::npos) << "the screen was not cleared";
  tmux_.Keys({"F10"});
  tmux_.ExpectRestored("0", "F10 Quit");
}

TEST_F(InterfaceTest, CtrlCQuitsWithStatusZero) {
  Start({"--listen", Listen()});
  tmux_.Keys({"C-c"});
  tmux_.ExpectRestored("0", "F10 Quit");
}

TEST_F(InterfaceTest, SigtermEndsTheInterface) {
  Start({"--listen", Listen()});
  ASSERT_GT(tmux_.Pid(), 0);
  ASSERT_EQ(::kill(tmux_.Pid(), SIGTERM), 0);
  tmux_.ExpectRestored("0", "F10 Quit");
}

TEST_F(InterfaceTest, AnInvalidFilterNeverTakesTheTerminal) {
  Start({"--listen", Listen(), "--filter", "User-Name =="}, "SHELL BACK");
  EXPECT_NE(tmux_.Screen().find("Error: invalid filter: parse error"), std::string::npos) << tmux_.Screen();
  tmux_.ExpectRestored("1", "F10 Quit");
}

// A capture file is read to its end and what it held stays on screen, to be
// browsed and filtered, until the user quits.
TEST_F(InterfaceTest, ACaptureFileStaysOnScreenOnceRead) {
  std::vector<testing::CapturedFrame> frames;
  for (uint8_t i = 0; i < 3; ++i) {
    frames.push_back({1700000000 + i, 0,
                      testing::Ethernet(0x0800, testing::UDPv4("192.0.2.10", 40000, "192.0.2.1", 1813,
                                                               AccountingStart("file-user-" + std::to_string(i),
                                                                               "s" + std::to_string(i), i)))});
  }
  // Packet text from a file is network text like any other: plain, never markup
  // or terminal commands.
  frames.push_back({1700000003, 0,
                    testing::Ethernet(0x0800, testing::UDPv4("192.0.2.10", 40000, "192.0.2.1", 1813,
                                                             AccountingStart("[red]f\x1b]0;t\x07", "s3", 3)))});
  const auto path = dir_.Write("bng.pcap", testing::PcapFile(1, frames));
  Start({"--read", path.string()}, "Captured: 4");
  ASSERT_TRUE(tmux_.WaitFor("End of file")) << tmux_.Screen();
  const std::string screen = testing::WithoutEscapes(tmux_.Screen());
  EXPECT_NE(screen.find("Source: pcap file " + path.string()), std::string::npos) << screen;
  EXPECT_NE(screen.find("End of file"), std::string::npos) << screen;
  for (int i = 0; i < 3; ++i) EXPECT_NE(screen.find("file-user-" + std::to_string(i)), std::string::npos) << screen;
  EXPECT_NE(screen.find("[red]f\\x1b]0;t\\a"), std::string::npos) << screen;
  tmux_.Keys({"F10"});
  tmux_.ExpectRestored("0", "F10 Quit");
}

TEST_F(InterfaceTest, AFailedCaptureIsShownOnScreen) {
  // The port is taken: the receiver cannot bind it.
  const int taken = testing::HoldUDPPort(port_);
  ASSERT_GE(taken, 0);
  Start({"--listen", Listen()});
  EXPECT_TRUE(tmux_.WaitFor("Capture failed:")) << tmux_.Screen();
  EXPECT_NE(tmux_.Screen().find("address already in use"), std::string::npos) << tmux_.Screen();
  tmux_.Keys({"F10"});
  // Written again once the terminal is back, and the status says it failed.
  tmux_.ExpectRestored("1", "F10 Quit");
  EXPECT_NE(tmux_.Screen().find("Error: capture failed: "), std::string::npos) << tmux_.Screen();
  ::close(taken);
}

}  // namespace
}  // namespace vexlon
