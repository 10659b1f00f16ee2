// The interface's pages end to end: the real executable in tmux follows the
// detail file of a real FreeRADIUS 3 server while radclient authenticates a
// user and starts their accounting session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "support/freeradius_server.hpp"
#include "support/test_support.hpp"
#include "support/tmux_session.hpp"

namespace vexlon::testing {
namespace {

int CountOf(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

TEST(InterfacePages, SessionsStatisticsExportAndPresetsOverARealServer) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed; the interface tests need it";
  if (std::string missing = FreeRadiusServer::MissingReason(); !missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  FreeRadiusServer server(dir.path());
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;

  // The detail file is followed from its end: the run must be up before the
  // exchange is sent. TMPDIR puts the export dialog's default path here.
  TmuxSession tmux(dir);
  tmux.Start({VexlonBinary(), "--detail", server.HeaderDetailFile().string()}, "xterm-256color", 160, 45,
             {"HOME=" + dir.path().string(), "TMPDIR=" + dir.path().string(), "TZ=UTC"});
  ASSERT_TRUE(tmux.WaitFor("F10 Quit")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Source:")) << tmux.Screen();

  // The NAS is the client itself, so the answer, which goes back to the
  // client's address, is matched to its request.
  ASSERT_TRUE(
      server.SendAuthentication("User-Name = \"dora\"\nUser-Password = \"secret\"\n"
                                "NAS-IP-Address = 127.0.0.1\nCalling-Station-Id = \"02-00-00-00-00-01\"\n",
                                error))
      << error;
  ASSERT_TRUE(
      server.SendAccounting("User-Name = \"dora\"\nAcct-Status-Type = Start\nAcct-Session-Id = \"dora-1\"\n"
                            "NAS-IP-Address = 127.0.0.1\nFramed-IP-Address = 10.9.8.7\n",
                            error))
      << error;
  ASSERT_TRUE(tmux.WaitFor("Captured: 3")) << tmux.Screen() << server.Log();
  ASSERT_TRUE(tmux.WaitFor("Acct-Req")) << tmux.Screen();

  // F3: one session, active, with the whole exchange in its timeline.
  tmux.Keys({"F3"});
  ASSERT_TRUE(tmux.WaitFor("Sessions (F3)")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Session: dora — dora-1")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_EQ(CountOf(screen, "ACTIVE"), 2) << "the row and the timeline: " << screen;
  EXPECT_EQ(CountOf(screen, "10.9.8.7"), 2) << screen;
  EXPECT_NE(screen.find("Calling-Station: 02-00-00-00-00-01"), std::string::npos) << screen;
  const size_t timeline = screen.find("Packet Timeline:");
  ASSERT_NE(timeline, std::string::npos) << screen;
  EXPECT_TRUE(std::regex_search(screen.substr(timeline), std::regex("Auth-Req[^]*Auth-Accept[^]*Acct-Req +Start")))
      << screen;

  // Enter narrows the main list to that session.
  tmux.Keys({"Enter"});
  // The answer carries no User-Name, so only the request and the Start match.
  ASSERT_TRUE(
      tmux.WaitFor("Filter: Acct-Session-Id == \"dora-1\" OR (User-Name == \"dora\" AND NAS-IP-Address == 127.0.0.1)"))
      << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Matched: 2")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Auth-Accept"), std::string::npos) << tmux.Screen();

  // F4: the counters and the traffic chart.
  tmux.Keys({"F4"});
  ASSERT_TRUE(tmux.WaitFor("Stats Dashboard (F4)")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Total Packets: 3")) << tmux.Screen();
  screen = tmux.Screen();
  EXPECT_NE(screen.find("Active Sessions: 1"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Traffic"), std::string::npos) << screen;

  // F5 exports the listed packets: Tab to the path, Tab to the button.
  tmux.Keys({"Escape", "F5"});
  ASSERT_TRUE(tmux.WaitFor("Export Filtered Packets (F5)")) << tmux.Screen();
  tmux.Keys({"Tab", "Tab", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Exported 2 packets to")) << tmux.Screen();
  std::smatch path;
  screen = tmux.Screen();
  ASSERT_TRUE(std::regex_search(screen, path, std::regex("Exported 2 packets to (\\S+\\.json)"))) << screen;
  std::ifstream exported(path[1].str());
  ASSERT_TRUE(exported) << path[1];
  std::vector<nlohmann::json> records;
  for (std::string line; std::getline(exported, line);) records.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["code"], "Access-Request") << records[0].dump();
  EXPECT_EQ(records[1]["code"], "Accounting-Request") << records[1].dump();
  EXPECT_NE(records[1].dump().find("\"dora-1\""), std::string::npos) << records[1].dump();

  // "?" and a digit apply that preset as the live filter.
  tmux.Keys({"?"});
  ASSERT_TRUE(tmux.WaitFor("Filter Presets (?)")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("(1) Session Boundaries")) << tmux.Screen();
  tmux.Keys({"1"});
  ASSERT_TRUE(tmux.WaitFor("Filter Presets (?)", true)) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Filter: Acct-Status-Type == \"Start\" OR Acct-Status-Type == \"Stop\"")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Matched: 1")) << tmux.Screen();

  tmux.Keys({"F10"});
  tmux.ExpectRestored("0", "F10 Quit");
}

}  // namespace
}  // namespace vexlon::testing
