// The conventions users bring from other terminal tools, end to end: the real
// executable in tmux (tail mode, find, NO_COLOR, mouse clicks), its shell
// completion loaded in a real bash, and its manual page rendered by groff.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "support/tmux_session.hpp"
#include "support/wire.hpp"

namespace vexlon {
namespace {

using testing::WireBuilder;

std::vector<uint8_t> Request(const std::string& user, uint8_t id) {
  return WireBuilder(1, id).String(1, user).IPv4(4, "10.0.0.1").Bytes();
}

void SendUsers(int port, int from, int to) {
  std::vector<std::vector<uint8_t>> datagrams;
  for (int i = from; i <= to; ++i) datagrams.push_back(Request("user" + std::to_string(i), static_cast<uint8_t>(i)));
  testing::SendUDP(port, datagrams);
}

// The SGR sequences in text that set a colour (foreground, background; with
// defaults, the ones that reset them too), as "[...m".
std::vector<std::string> ColourSequences(const std::string& text, bool defaults = true) {
  std::vector<std::string> found;
  static const std::regex kSgr("\x1b\\[([0-9;:]*)m");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kSgr); it != std::sregex_iterator(); ++it) {
    const std::string params = (*it)[1];
    size_t start = 0;
    while (start <= params.size()) {
      const size_t end = std::min(params.find_first_of(";:", start), params.size());
      const int p = end > start ? std::stoi(params.substr(start, end - start)) : 0;
      const bool reset = p == 39 || p == 49;
      if ((p >= 30 && p <= 49 && (defaults || !reset)) || (p >= 90 && p <= 97) || (p >= 100 && p <= 107)) {
        found.push_back(it->str().substr(1));
        break;
      }
      // 38 and 48 carry their colour in the next parameters: counted above.
      start = end + 1;
    }
  }
  return found;
}

class ConventionsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed; the interface tests need it";
    port_ = testing::FreeUDPPort();
  }
  void Start(const std::vector<std::string>& env = {}, int height = 30) {
    std::vector<std::string> args{testing::VexlonBinary(), "--listen", "127.0.0.1:" + std::to_string(port_)};
    std::vector<std::string> environment{"HOME=" + dir_.path().string()};
    environment.insert(environment.end(), env.begin(), env.end());
    tmux_.Start(args, "xterm-256color", 120, height, environment);
    ASSERT_TRUE(tmux_.WaitFor("F10 Quit")) << tmux_.Screen();
  }
  // The screen line that shows text, or -1.
  int LineOf(const std::string& text) const {
    const std::string screen = tmux_.Screen();
    const size_t at = screen.find(text);
    if (at == std::string::npos) return -1;
    return static_cast<int>(std::count(screen.begin(), screen.begin() + static_cast<long>(at), '\n'));
  }
  void Quit() {
    tmux_.Keys({"F10"});
    tmux_.ExpectRestored("0", "F10 Quit");
  }

  testing::TempDir dir_;
  testing::TmuxSession tmux_{dir_};
  int port_ = 0;
};

// End follows the live list, and says so; Up leaves it, and the view then
// stays where it is while packets arrive.
TEST_F(ConventionsEndToEnd, TailModeFollowsNewPacketsUntilTheUserMovesAway) {
  Start();
  SendUsers(port_, 1, 3);
  ASSERT_TRUE(tmux_.WaitFor("Captured: 3")) << tmux_.Screen();
  tmux_.Keys({"End"});
  ASSERT_TRUE(tmux_.WaitFor("TAIL")) << tmux_.Screen();
  SendUsers(port_, 4, 40);
  ASSERT_TRUE(tmux_.WaitFor("Captured: 40")) << tmux_.Screen();
  ASSERT_TRUE(tmux_.WaitFor("user40")) << "the view follows: " << tmux_.Screen();
  EXPECT_TRUE(tmux_.WaitFor("Packet Detail: Access-Request")) << tmux_.Screen();
  EXPECT_EQ(LineOf("user3 "), -1) << tmux_.Screen();

  tmux_.Keys({"Up"});
  ASSERT_TRUE(tmux_.WaitFor("TAIL", true)) << tmux_.Screen();
  const int line = LineOf("user39 ");
  ASSERT_GE(line, 0) << tmux_.Screen();
  SendUsers(port_, 41, 45);
  ASSERT_TRUE(tmux_.WaitFor("Captured: 45")) << tmux_.Screen();
  EXPECT_EQ(LineOf("user39 "), line) << tmux_.Screen();
  EXPECT_EQ(LineOf("user45"), -1) << "new rows stay below the view: " << tmux_.Screen();
  Quit();
}

// f, a text, Enter: the selection moves to the match; n to the next; the
// list keeps every packet.
TEST_F(ConventionsEndToEnd, FindMovesTheSelectionAndKeepsTheList) {
  Start();
  testing::SendUDP(port_, {Request("alice", 1), Request("bob", 2), Request("carol", 3), Request("bobby", 4)});
  ASSERT_TRUE(tmux_.WaitFor("Captured: 4")) << tmux_.Screen();
  tmux_.Keys({"f"});
  ASSERT_TRUE(tmux_.WaitFor("Find:")) << tmux_.Screen();
  tmux_.Type("bob");
  tmux_.Keys({"Enter"});
  ASSERT_TRUE(tmux_.WaitFor("Found 2 of 4")) << tmux_.Screen();
  EXPECT_TRUE(tmux_.WaitFor("User-Name                      = bob ")) << tmux_.Screen();
  tmux_.Keys({"n"});
  ASSERT_TRUE(tmux_.WaitFor("Found 4 of 4")) << tmux_.Screen();
  EXPECT_TRUE(tmux_.WaitFor("= bobby")) << tmux_.Screen();
  EXPECT_NE(tmux_.Screen().find("Matched: 4"), std::string::npos) << tmux_.Screen();
  EXPECT_NE(tmux_.Screen().find("carol"), std::string::npos) << "nothing is filtered out";
  Quit();
}

// NO_COLOR: not one colour sequence reaches the terminal, from the first
// frame on (a raw log of all the program writes), while the selected row and
// the status line stand out in reverse video.
TEST_F(ConventionsEndToEnd, NoColorWritesNoColourAnywhere) {
  const std::string log = (dir_.path() / "raw.log").string();
  Start({"NO_COLOR=1"});
  // Everything written from here on, byte for byte.
  testing::RunCommand({"tmux", "-S", (dir_.path() / "tmux.sock").string(), "pipe-pane", "-o", "cat >> " + log});
  SendUsers(port_, 1, 3);
  ASSERT_TRUE(tmux_.WaitFor("Captured: 3")) << tmux_.Screen();
  tmux_.Keys({"F1"});
  ASSERT_TRUE(tmux_.WaitFor("Keyboard Shortcuts:")) << tmux_.Screen();
  tmux_.Keys({"F1"});
  ASSERT_TRUE(tmux_.WaitFor("Keyboard Shortcuts:", true)) << tmux_.Screen();
  const std::string screen = tmux_.Screen(true);
  const std::string raw = testing::ReadWholeFile(log);
  ASSERT_FALSE(raw.empty());
  // tmux writes its own resets to the default colours into a capture; what
  // the program wrote is in the raw log, resets and all.
  EXPECT_EQ(ColourSequences(screen, false), std::vector<std::string>{}) << screen;
  EXPECT_EQ(ColourSequences(raw), std::vector<std::string>{});
  EXPECT_NE(screen.find("\x1b[7m"), std::string::npos) << "reverse video sets rows apart: " << screen;
  Quit();

  // The same run with colours writes them: the check above can fail.
  testing::TempDir other;
  testing::TmuxSession coloured(other);
  coloured.Start({testing::VexlonBinary(), "--listen", "127.0.0.1:" + std::to_string(testing::FreeUDPPort())},
                 "xterm-256color", 120, 30, {"HOME=" + other.path().string(), "NO_COLOR="});
  ASSERT_TRUE(coloured.WaitFor("F10 Quit")) << coloured.Screen();
  EXPECT_NE(ColourSequences(coloured.Screen(true), false), std::vector<std::string>{}) << "an empty NO_COLOR is unset";
  coloured.Keys({"F10"});
}

// display.colour: false in the configuration file does what NO_COLOR does.
TEST_F(ConventionsEndToEnd, ColourOffInTheConfigurationFile) {
  dir_.Write(".config/vexlon/config.yaml", "display:\n  colour: false\n");
  Start();
  SendUsers(port_, 1, 2);
  ASSERT_TRUE(tmux_.WaitFor("Captured: 2")) << tmux_.Screen();
  EXPECT_EQ(ColourSequences(tmux_.Screen(true), false), std::vector<std::string>{}) << tmux_.Screen(true);
  Quit();
}

// Clicks as the terminal reports them (SGR mouse reports): a row is
// selected; the wheel scrolls the list; with display.mouse: false the
// terminal is never asked for reports.
TEST_F(ConventionsEndToEnd, MouseClicksSelectRowsAndTheWheelScrolls) {
  Start();
  SendUsers(port_, 1, 30);
  ASSERT_TRUE(tmux_.WaitFor("Captured: 30")) << tmux_.Screen();
  const int line = LineOf("user5 ");
  ASSERT_GT(line, 0) << tmux_.Screen();
  // Press and release of the left button at column 20 of that line (from 1).
  tmux_.Raw("\x1b[<0;20;" + std::to_string(line + 1) + "M\x1b[<0;20;" + std::to_string(line + 1) + "m");
  ASSERT_TRUE(tmux_.WaitFor("= user5 ")) << tmux_.Screen();
  const int first = LineOf("user1 ");
  tmux_.Raw("\x1b[<65;20;" + std::to_string(first + 1) + "M");
  ASSERT_TRUE(tmux_.WaitFor("user1 ", true)) << "three rows scrolled away: " << tmux_.Screen();
  EXPECT_EQ(LineOf("user4 "), first) << tmux_.Screen();
  // The program asked tmux for SGR reports.
  EXPECT_EQ(testing::RunCommand({"tmux", "-S", (dir_.path() / "tmux.sock").string(), "display-message", "-p",
                                 "#{mouse_sgr_flag}#{mouse_standard_flag}"}),
            "11\n");
  Quit();
}

TEST_F(ConventionsEndToEnd, MouseOffLeavesTheTerminalAlone) {
  dir_.Write(".config/vexlon/config.yaml", "display:\n  mouse: false\n");
  Start();
  EXPECT_EQ(testing::RunCommand({"tmux", "-S", (dir_.path() / "tmux.sock").string(), "display-message", "-p",
                                 "#{mouse_sgr_flag}#{mouse_standard_flag}"}),
            "00\n");
  Quit();
}

// The bash completion, loaded in a real bash: what the function offers for
// each word being completed.
TEST(Completion, BashCompletesFlagsFormatsInterfacesAndFiles) {
  testing::TempDir dir;
  dir.Write("capture.pcap", "x");
  const std::string load = "source <('" + testing::VexlonBinary() + "' completion bash) && ";
  EXPECT_EQ(testing::RunCommand({"bash", "--norc", "--noprofile", "-c", load + "complete -p vexlon"}),
            "complete -F _vexlon vexlon\n");
  struct Case {
    std::vector<std::string> words;  // the last one is being completed
    std::string want;                // the candidates, one a line
  };
  const std::string capture = (dir.path() / "capture.pcap").string();
  const Case cases[] = {
      {{"vexlon", "--for"}, "--format\n"},
      {{"vexlon", "--he"}, "--headless\n--help\n"},
      {{"vexlon", "--format", "j"}, "json\n"},
      {{"vexlon", "--headless", "--format", ""}, "text\njson\ncsv\ndetail\ntransactions\n"},
      {{"vexlon", "-i", "l"}, "lo\n"},
      {{"vexlon", "--read", (dir.path() / "cap").string()}, capture + "\n"},
      {{"vexlon", "--listen", ""}, ""},
      {{"vexlon", "comp"}, "completion\n"},
      {{"vexlon", "completion", "z"}, "zsh\n"},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const auto& w : c.words) words += " '" + w + "'";
    const std::string script = load + "COMP_WORDS=(" + words + "); COMP_CWORD=" + std::to_string(c.words.size() - 1) +
                               "; _vexlon; for w in \"${COMPREPLY[@]}\"; do echo \"$w\"; done";
    EXPECT_EQ(testing::RunCommand({"bash", "--norc", "--noprofile", "-c", script}), c.want) << words;
  }
}

// Every flag --help lists is in the zsh and fish scripts and the manual page,
// which groff renders without a warning.
TEST(Completion, EveryShellAndTheManualPageKnowEveryFlag) {
  const std::string help = testing::RunCommand({testing::VexlonBinary(), "--help"});
  std::vector<std::string> flags;
  static const std::regex kFlag("--([a-z-]+)");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), kFlag); it != std::sregex_iterator(); ++it) {
    flags.push_back((*it)[1]);
  }
  ASSERT_GE(flags.size(), 15u) << help;
  const std::string zsh = testing::RunCommand({testing::VexlonBinary(), "completion", "zsh"});
  const std::string fish = testing::RunCommand({testing::VexlonBinary(), "completion", "fish"});
  const auto page = std::filesystem::path(testing::VexlonBinary()).parent_path().parent_path() / "vexlon.1";
  ASSERT_TRUE(std::filesystem::exists(page)) << page;
  const std::string warnings =
      testing::RunCommand({"sh", "-c", "groff -man -Tascii -ww -z '" + page.string() + "' 2>&1"});
  EXPECT_EQ(warnings, "");
  const std::string manual =
      testing::RunCommand({"sh", "-c", "groff -man -Tascii -P-cbou -rLL=200n '" + page.string() + "' 2>&1"});
  for (const std::string& flag : flags) {
    EXPECT_TRUE(zsh.find("--" + flag + "[") != std::string::npos || zsh.find("--" + flag + "}'[") != std::string::npos)
        << flag;
    EXPECT_NE(fish.find(" -l " + flag + " "), std::string::npos) << flag;
    EXPECT_NE(manual.find("--" + flag), std::string::npos) << flag;
  }
  EXPECT_NE(manual.find("Network interface for live packet capture"), std::string::npos) << manual;
  EXPECT_NE(manual.find("NO_COLOR"), std::string::npos) << manual;

  // An unknown shell is an error that names the known ones.
  const std::string error =
      testing::RunCommand({"sh", "-c", "'" + testing::VexlonBinary() + "' completion tcsh 2>&1; echo $?"});
  EXPECT_EQ(error, "Error: completion: unknown shell \"tcsh\" (bash, zsh or fish)\n1\n");
}

// An unknown column in display.columns stops the run before anything starts.
TEST(DisplayColumns, AnUnknownColumnIsAStartupError) {
  testing::TempDir dir;
  const auto config = dir.Write("config.yaml", "display:\n  columns: [TIME, User-Nme]\n");
  const std::string out = testing::RunCommand({"sh", "-c",
                                               "'" + testing::VexlonBinary() + "' --config '" + config.string() +
                                                   "' --headless --listen 127.0.0.1:0 --duration 1ms 2>&1; echo $?"});
  EXPECT_EQ(out,
            "Error: display.columns: unknown column \"User-Nme\" (known: TIME, TYPE, USER, NAS, PORT, RESULT, LATENCY, "
            "or an attribute name the dictionaries define)\n1\n");
}

}  // namespace
}  // namespace vexlon
