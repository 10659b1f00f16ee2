#include "app/command_line.hpp"

#include <gtest/gtest.h>

namespace vexlon::app {
namespace {

using namespace std::chrono_literals;

Command Parse(std::vector<std::string> args) {
  auto c = ParseCommandLine(args);
  EXPECT_TRUE(c) << (c ? "" : c.error().Message());
  return c ? *c : Command{};
}

TEST(CommandLine, EveryFlagWithItsForms) {
  // Laid out by hand: the formatter would give each word a line, parting flags from their values.
  // clang-format off
  auto c = Parse({"-i", "eth0", "--detail=/var/log/detail", "--listen", ":1813", "--read", "x.pcap", "-f",
                  "User-Name exists", "--headless", "--format", "json", "--write", "out", "--duration", "1h30m",
                  "--dictionary", "a.dict,b.dict", "--dictionary=c.dict", "--secret", "s3", "--config", "c.yaml",
                  "positional"});
  // clang-format on
  const auto& s = c.settings;
  EXPECT_EQ(c.action, Command::Action::Run);
  EXPECT_EQ(s.Interface, "eth0");
  EXPECT_EQ(s.DetailFile, "/var/log/detail");
  EXPECT_EQ(s.ListenAddr, ":1813");
  EXPECT_EQ(s.ReadFile, "x.pcap");
  EXPECT_EQ(s.Filter, "User-Name exists");
  EXPECT_TRUE(s.Headless);
  EXPECT_EQ(s.Format, "json");
  EXPECT_EQ(s.WriteFile, "out");
  EXPECT_EQ(s.Duration, 90min);
  EXPECT_EQ(s.Dictionaries, (std::vector<std::string>{"a.dict", "b.dict", "c.dict"}));
  EXPECT_EQ(s.Secret, "s3");
  EXPECT_EQ(s.ConfigFile, "c.yaml");
  EXPECT_EQ(c.positional, std::vector<std::string>{"positional"});
}

TEST(CommandLine, Defaults) {
  auto c = Parse({});
  EXPECT_EQ(c.settings.Format, "text");
  EXPECT_FALSE(c.settings.Headless);
  EXPECT_EQ(c.settings.Duration, 0s);
  EXPECT_TRUE(c.settings.Dictionaries.empty());
}

TEST(CommandLine, ShorthandForms) {
  EXPECT_EQ(Parse({"-fUser-Name exists"}).settings.Filter, "User-Name exists");
  EXPECT_EQ(Parse({"-f=x"}).settings.Filter, "x");
  EXPECT_EQ(Parse({"-h"}).action, Command::Action::Help);
  EXPECT_EQ(Parse({"-v"}).action, Command::Action::Version);
  EXPECT_EQ(Parse({"--version", "--help"}).action, Command::Action::Help);
  EXPECT_FALSE(Parse({"--headless=false"}).settings.Headless);
  EXPECT_EQ(Parse({"--", "--listen"}).settings.ListenAddr, "");
}

TEST(CommandLine, ErrorsInTheParsersWords) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"--bogus"}, "unknown flag: --bogus"},
      {{"-x"}, "unknown shorthand flag: 'x' in -x"},
      {{"--listen"}, "flag needs an argument: --listen"},
      {{"-f"}, "flag needs an argument: 'f' in -f"},
      {{"--duration", "abc"}, "invalid argument \"abc\" for \"--duration\" flag: time: invalid duration \"abc\""},
      {{"--duration=10"}, "invalid argument \"10\" for \"--duration\" flag: time: missing unit in duration \"10\""},
      {{"--headless=maybe"},
       "invalid argument \"maybe\" for \"--headless\" flag: strconv.ParseBool: parsing \"maybe\": invalid syntax"},
  };
  for (const auto& c : cases) {
    auto r = ParseCommandLine(c.args);
    ASSERT_FALSE(r) << c.want;
    EXPECT_EQ(r.error().Message(), c.want);
  }
}

TEST(CommandLine, HelpListsEveryFlag) {
  std::string help = HelpText();
  EXPECT_EQ(
      help.rfind("Vexlon captures, parses, indexes, and displays RADIUS traffic\nin real-time with powerful filtering.",
                 0),
      0u);
  EXPECT_NE(help.find("Usage:\n  vexlon [flags]\n"), std::string::npos);
  for (const char* line :
       {"  -i, --interface string", "      --detail string", "      --listen string", "      --read string",
        "  -f, --filter string", "      --headless ", "      --format string", "      --write string",
        "      --duration duration", "      --dictionary strings", "      --secret string", "      --config string",
        "      --metrics string", "  -h, --help ", "  -v, --version "}) {
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
  EXPECT_NE(help.find("Output format for headless mode: text, json, csv, detail (default \"text\")"),
            std::string::npos);
  EXPECT_EQ(VersionText(), "vexlon version 0.1.0 (commit: none, built: 2026-03-25T03:33:05Z)\n");
}

}  // namespace
}  // namespace vexlon::app
