// The real executable following the detail files of a real FreeRADIUS 3 server
// while radclient reports an accounting session to it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/accounting_session.hpp"
#include "support/freeradius_server.hpp"
#include "support/json_lines.hpp"
#include "support/scoped_time_zone.hpp"
#include "support/test_support.hpp"
#include "util/time.hpp"

namespace vexlon::testing {
namespace {

TEST(FreeRadiusDetail, HeadlessJsonReportsEveryRecordTheServerWrites) {
  if (std::string missing = FreeRadiusServer::MissingReason(); !missing.empty()) GTEST_SKIP() << missing;
  // The server writes its dates in local time and vexlon shows them in local
  // time: one zone for both (they inherit it) and for the expected values.
  ScopedTimeZone utc("UTC");
  TempDir dir;
  FreeRadiusServer server(dir.path());
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;

  // The stock detail module's file, and the one that also logs the packet's
  // addresses. Both exist (the warm-up request made them) and are followed
  // from their ends, so the runs must have started before the session is sent.
  const std::vector<std::string> files = {server.StockDetailFile().string(), server.HeaderDetailFile().string()};
  std::vector<std::unique_ptr<Process>> runs;
  for (const auto& file : files) {
    runs.push_back(
        std::make_unique<Process>(std::vector<std::string>{"--detail", file, "--headless", "--format", "json"},
                                  std::vector<std::string>{"HOME=" + dir.path().string(), "TZ=UTC"}));
    // Logged once the reader has taken its position at the end.
    ASSERT_TRUE(runs.back()->WaitForStderr("Detail file reader started", 10000)) << runs.back()->err();
  }

  const auto& session = AccountingSession();
  int64_t sent_from = util::Timestamp::Now().UnixSeconds();
  for (const auto& record : session) ASSERT_TRUE(server.SendAccounting(record.RadclientInput(), error)) << error;
  int64_t sent_until = util::Timestamp::Now().UnixSeconds();
  std::set<std::string> written_at;
  for (int64_t s = sent_from; s <= sent_until; ++s) written_at.insert(util::Timestamp::FromUnixLocal(s).RFC3339Nano());

  for (size_t f = 0; f < files.size(); ++f) {
    SCOPED_TRACE(files[f]);
    Process& run = *runs[f];
    EXPECT_TRUE(run.WaitForStdout("User-Request", 10000)) << run.out() << run.err();
    run.Signal(SIGTERM);
    ProcessResult result = run.Wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("capturing from detail file " + files[f]), std::string::npos) << result.err;

    auto records = JsonLines(result.out);
    ASSERT_EQ(records.size(), session.size()) << result.out;
    for (size_t i = 0; i < session.size(); ++i) {
      SCOPED_TRACE(session[i].status);
      const nlohmann::json& r = records[i];
      ASSERT_TRUE(r.is_object()) << result.out;
      EXPECT_EQ(r.value("code", ""), "Accounting-Request");
      EXPECT_EQ(r.value("identifier", -1), 0);
      EXPECT_TRUE(written_at.count(r.value("timestamp", ""))) << r.dump();
      const nlohmann::json& attrs = r["attributes"];
      EXPECT_EQ(attrs.size(), session[i].attributes.size()) << attrs.dump();
      for (const auto& a : session[i].attributes) {
        ASSERT_TRUE(attrs.contains(a.name)) << a.name << " in " << attrs.dump();
        EXPECT_EQ(Shown(attrs[a.name]), a.shown) << a.name;
      }
      if (f == 0) {
        EXPECT_FALSE(r.contains("src_ip")) << r.dump();
        EXPECT_FALSE(r.contains("dst_port")) << r.dump();
      } else {
        EXPECT_EQ(r.value("src_ip", ""), "127.0.0.1");
        EXPECT_GT(r.value("src_port", 0), 0);
        EXPECT_EQ(r.value("dst_ip", ""), "127.0.0.1");
        EXPECT_EQ(r.value("dst_port", 0), server.port());
      }
    }
  }
}

}  // namespace
}  // namespace vexlon::testing
