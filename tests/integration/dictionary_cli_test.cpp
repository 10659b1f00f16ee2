// User dictionaries named on the command line, through the real executable.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "support/test_support.hpp"
#include "support/wire.hpp"

namespace vexlon::testing {
namespace {

TEST(DictionaryFlag, UserFilesOverrideBuiltInsAndBrokenOnesCostOneWarning) {
  TempDir dir;
  auto mine = dir.Write("my.dict",
                        "VENDOR Acme 99999\n"
                        "BEGIN-VENDOR Acme\n"
                        "ATTRIBUTE Plan 1 string\n"
                        "END-VENDOR Acme\n"
                        "ATTRIBUTE My-Attr 1 string\n");
  auto broken = dir.Write("broken.dict", "VALUE only-two-args 1\n");
  int port = FreeUDPPort();
  Process proc({"--listen", "127.0.0.1:" + std::to_string(port), "--headless", "--format", "json", "--dictionary",
                broken.string() + "," + mine.string(), "--dictionary", (dir.path() / "missing.dict").string()},
               {"HOME=/nonexistent"});
  ASSERT_TRUE(proc.WaitForStderr("UDP mirror receiver started")) << proc.err();
  SendUDP(port, {WireBuilder(1).String(1, "dave").VendorString(99999, 1, "gold").U32(40, 3).Bytes()});
  ASSERT_TRUE(proc.WaitForStdout("dave"));
  proc.Signal(SIGTERM);
  auto r = proc.Wait();
  EXPECT_EQ(r.status, 0) << r.err;

  auto packet = nlohmann::json::parse(r.out);
  EXPECT_EQ(packet["attributes"]["My-Attr"], "dave");
  EXPECT_FALSE(packet["attributes"].contains("User-Name"));
  EXPECT_EQ(packet["attributes"]["Acme-Plan"], "gold");
  EXPECT_EQ(packet["attributes"]["Acct-Status-Type"], "Interim-Update");

  EXPECT_NE(r.err.find(" WARN Failed to load dictionary path=" + broken.string() + " error=\"" + broken.string() +
                       ":1: VALUE requires attr-name, value-name, number\""),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(" WARN Failed to load dictionary path=" + (dir.path() / "missing.dict").string() +
                       " error=\"opening dictionary "),
            std::string::npos)
      << r.err;
  size_t warnings = 0;
  for (size_t at = r.err.find(" WARN "); at != std::string::npos; at = r.err.find(" WARN ", at + 1)) ++warnings;
  EXPECT_EQ(warnings, 2u) << r.err;
}

}  // namespace
}  // namespace vexlon::testing
