// The configuration file as the real executable uses it: it completes the
// command line, never overrides it, and a broken file costs one warning.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "support/wire.hpp"

namespace vexlon::testing {
namespace {

// The exact standard output of a run that has no capture source. A test that sees it knows the
// configuration supplied none.
const std::string kNoSource =
    "Vexlon 0.1.0\nNo capture source specified. Use --interface, --detail, --listen, or --read.\n"
    "Run 'vexlon --help' for usage information.\n";

// An Access-Request with 7 as its second WireBuilder argument, carrying the user and a fixed NAS
// address. The user name is what the test looks for in the JSON output.
std::vector<uint8_t> AccessRequest(const std::string& user) {
  return WireBuilder(1, 7).String(1, user).IPv4(4, "10.0.0.1").Bytes();
}

// A minimal configuration whose only setting is a loopback listen address. It is single-quoted so
// the colon stays inside the YAML value.
std::string Listen(int port) { return "capture:\n  listen: '127.0.0.1:" + std::to_string(port) + "'\n"; }

// The stderr line that names the chosen source. Comparing it with a port shows which configuration
// won.
std::string Banner(int port) {
  return "Vexlon 0.1.0 — capturing from UDP mirror 127.0.0.1:" + std::to_string(port) + "\n";
}

// Runs headless until the receiver is up, sends one Access-Request for user
// to each port in send_to, waits for want_user on standard output, then stops.
ProcessResult CaptureOnce(const std::vector<std::string>& args, const std::string& home,
                          const std::vector<std::pair<int, std::string>>& send_to, const std::string& want_user) {
  // Headless JSON makes every captured packet a line on stdout. HOME points at the temporary
  // directory, so the default configuration path is the one the test wrote.
  std::vector<std::string> all{"--headless", "--format", "json"};
  all.insert(all.end(), args.begin(), args.end());
  Process proc(all, {"HOME=" + home});
  // Waiting for the receiver matters because a datagram sent before the socket is bound is simply
  // lost.
  EXPECT_TRUE(proc.WaitForStderr("UDP mirror receiver started")) << proc.err();
  for (const auto& [port, user] : send_to) SendUDP(port, {AccessRequest(user)});
  EXPECT_TRUE(proc.WaitForStdout(want_user)) << proc.out() << proc.err();
  // SIGTERM is the normal stop: the tests expect exit status 0 and the summary line on stderr
  // after it.
  proc.Signal(SIGTERM);
  return proc.Wait();
}

// With no flags at all, the source comes only from HOME/.config/vexlon/config.yaml.
TEST(ConfigFile, CaptureSourceFromTheDefaultFile) {
  TempDir home;
  int port = FreeUDPPort();
  home.Write(".config/vexlon/config.yaml", Listen(port));
  auto r = CaptureOnce({}, home.path().string(), {{port, "from-file"}}, "from-file");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(Banner(port)), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Captured: 1 packets, Matched: 1"), std::string::npos) << r.err;
}

TEST(ConfigFile, CommandLineWinsOverTheFile) {
  TempDir home;
  int file_port = FreeUDPPort();
  int cli_port = FreeUDPPort();
  // Two calls could hand back the same free port, and then the test could not tell which source
  // was used.
  ASSERT_NE(file_port, cli_port);
  // Named with --config and an extension that is not .yaml: read as YAML all the same.
  auto config = home.Write("elsewhere/vexlon.conf", Listen(file_port));
  // Each port gets one datagram. Only the command-line port is bound, so the file port's request
  // must never show up.
  auto r = CaptureOnce({"--config", config.string(), "--listen", "127.0.0.1:" + std::to_string(cli_port)},
                       home.path().string(), {{file_port, "to-file-port"}, {cli_port, "to-cli-port"}}, "to-cli-port");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(Banner(cli_port)), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("to-file-port"), std::string::npos) << r.out;
}

// None of these runs binds anything; each must stop before capture with the conflict error.
TEST(ConfigFile, SourcesFromFileAndCommandLineAddUp) {
  TempDir home;
  auto listen_file = home.Write("listen.yaml", Listen(1813));
  auto detail_file = home.Write("detail.yaml", "capture:\n  detail_file: /var/log/radius/detail\n");
  const std::vector<std::vector<std::string>> cases = {
      {"--config", listen_file.string(), "--detail", (home.path() / "detail").string()},
      {"--config", detail_file.string(), "--listen", "127.0.0.1:0"},
      {"--config", listen_file.string(), "--interface", "eth0"},
  };
  for (const auto& args : cases) {
    // A source from the file plus a different source from the command line count as two sources
    // and fail, with exit status 1 and an empty stdout.
    auto r = RunVexlon(args, 10000, {"HOME=" + home.path().string()});
    EXPECT_EQ(r.status, 1) << args[1];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Error: only one capture source can be specified at a time\n"), std::string::npos) << r.err;
    // The conflict is reported before any banner is printed.
    EXPECT_EQ(r.err.find("capturing from"), std::string::npos) << r.err;
  }
}

TEST(ConfigFile, MissingOrBrokenFilesLeaveTheCommandLineAlone) {
  TempDir home;
  // The flow sequence is never closed, so the parser fails at the end of input.
  auto syntax = home.Write("syntax.yaml", "capture:\n  listen: [':1813'\n");
  // A valid capture section does not survive a type error elsewhere in the file.
  auto typed = home.Write("typed.yaml", Listen(1813) + "display:\n  colour: maybe\n");
  // A directory can be opened by name but cannot be read as a file, which gives its own reading
  // error.
  auto directory = home.path() / "a-directory";
  std::filesystem::create_directories(directory);

  struct Case {
    std::string path;
    std::string warning;  // "" when no warning is expected
  } cases[] = {
      {(home.path() / "absent.yaml").string(), ""},
      {syntax.string(), "error=\"reading config: yaml: line 3, column 1: end of sequence flow not found\""},
      {typed.string(),
       "error=\"parsing config: display::colour (line 4, column 11): expected a boolean (true, false, 1 or 0), got "
       "a string\""},
      {directory.string(), "error=\"reading config: read " + directory.string() + ": is a directory\""},
  };
  // Every case must behave like a run without the file: exit status 0 and the no-source message.
  // typed.yaml's valid listen entry is discarded along with the rest of it.
  for (const auto& c : cases) {
    auto r = RunVexlon({"--config", c.path}, 10000, {"HOME=" + home.path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kNoSource) << c.path;
    if (c.warning.empty()) {
      EXPECT_EQ(r.err, "") << c.path;
    } else {
      EXPECT_NE(r.err.find(" WARN Failed to load config file " + c.warning + "\n"), std::string::npos) << r.err;
      // The first and last positions are equal only when the warning appears exactly once.
      EXPECT_EQ(r.err.find("Failed to load config file"), r.err.rfind("Failed to load config file")) << r.err;
    }
  }
}

// Each dictionary path is a missing file, so each produces a warning. The order of those warnings
// shows the load order.
TEST(ConfigFile, DictionariesFromTheFileComeAfterTheCommandLine) {
  TempDir home;
  home.Write(".config/vexlon/config.yaml", "dictionaries: [/nonexistent/b.dict, /nonexistent/c.dict]\n");
  auto r = RunVexlon({"--dictionary", "/nonexistent/a.dict"}, 10000, {"HOME=" + home.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kNoSource);
  // find returns the first occurrence of each warning, so the two comparisons below check command
  // line, then file order.
  size_t a = r.err.find("Failed to load dictionary path=/nonexistent/a.dict");
  size_t b = r.err.find("Failed to load dictionary path=/nonexistent/b.dict");
  size_t c = r.err.find("Failed to load dictionary path=/nonexistent/c.dict");
  ASSERT_NE(a, std::string::npos) << r.err;
  ASSERT_NE(b, std::string::npos) << r.err;
  ASSERT_NE(c, std::string::npos) << r.err;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

// Every secret in this test contains Qx8, so one search of both streams covers them all.
TEST(ConfigFile, SecretsAreNeverShown) {
  TempDir home;
  int port = FreeUDPPort();
  home.Write(".config/vexlon/config.yaml",
             Listen(port) + "secrets:\n  default: FileSecret-Qx81\n  overrides:\n    10.0.0.1: NasSecret-Qx82\n");
  auto r = CaptureOnce({"--secret", "CliSecret-Qx80"}, home.path().string(), {{port, "someone"}}, "someone");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ((r.out + r.err).find("Qx8"), std::string::npos) << r.out << r.err;

  // A file that fails around its secrets: the warning says where, not what.
  auto broken = home.Write("broken.yaml",
                           "secrets:\n  default: [BrokenSecret-Qx83]\n  overrides:\n    10.0.0.1: \"Esc\\qQx84\"\n");
  auto bad_escape = home.Write("escape.yaml", "secrets:\n  default: \"Secret-Qx85\\q\"\n");
  // Both files fail to parse inside the secrets section. The warning must still appear, with no
  // secret text, either from the file or from the command line.
  for (const auto& path : {broken, bad_escape}) {
    auto w =
        RunVexlon({"--config", path.string(), "--secret", "CliSecret-Qx86"}, 10000, {"HOME=" + home.path().string()});
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.err.find("Failed to load config file"), std::string::npos) << w.err;
    EXPECT_EQ((w.out + w.err).find("Qx8"), std::string::npos) << w.out << w.err;
  }
}

}  // namespace
}  // namespace vexlon::testing
