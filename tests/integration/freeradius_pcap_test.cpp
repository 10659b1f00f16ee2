// A real exchange between radclient and FreeRADIUS 3, captured on the loopback
// interface by tcpdump while it happens, then read back with --read: every
// packet with the attributes that were sent, the server's answers, the
// addresses and ports.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/accounting_session.hpp"
#include "support/freeradius_server.hpp"
#include "support/json_lines.hpp"
#include "support/test_support.hpp"
#include "support/waiting.hpp"

namespace vexlon::testing {
namespace {

constexpr const char* kTcpdump = "/usr/bin/tcpdump";

// How many whole frame records a classic pcap file in this host's byte order
// holds so far (tcpdump -U writes each frame as it captures it).
size_t PcapRecords(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr size_t kFileHeader = 24, kRecordHeader = 16;
  size_t n = 0;
  size_t at = kFileHeader;
  while (at + kRecordHeader <= bytes.size()) {
    uint32_t captured = 0;
    std::memcpy(&captured, bytes.data() + at + 8, sizeof captured);
    const size_t end = at + kRecordHeader + captured;
    if (end > bytes.size()) break;
    ++n;
    at = end;
  }
  return n;
}

TEST(FreeRadiusPcap, ACapturedExchangeReadsBackPacketForPacket) {
  if (std::string missing = FreeRadiusServer::MissingReason(); !missing.empty()) GTEST_SKIP() << missing;
  if (::access(kTcpdump, X_OK) != 0) GTEST_SKIP() << "tcpdump is not installed (package tcpdump)";
  TempDir dir;
  FreeRadiusServer server(dir.path());
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;

  const auto capture = dir.path() / "exchange.pcap";
  auto tcpdump = Process::Program({kTcpdump, "-i", "lo", "--immediate-mode", "-U", "-n", "-w", capture.string(),
                                   "udp port " + std::to_string(server.port())});
  if (!tcpdump->WaitForStderr("listening on", 5000)) {
    auto r = tcpdump->Wait(1000);
    GTEST_SKIP() << "tcpdump cannot capture on lo here (needs CAP_NET_RAW): " << r.err;
  }
  const auto& session = AccountingSession();
  for (const auto& record : session) ASSERT_TRUE(server.SendAccounting(record.RadclientInput(), error)) << error;
  // The last answer has reached radclient; tcpdump may still be writing it.
  const size_t frames = 2 * session.size();
  EXPECT_TRUE(Eventually([&] { return PcapRecords(capture) >= frames; }, std::chrono::seconds(5)));
  tcpdump->Signal(SIGINT);
  auto dumped = tcpdump->Wait(5000);
  ASSERT_NE(dumped.err.find(std::to_string(2 * session.size()) + " packets captured"), std::string::npos) << dumped.err;

  auto r = RunVexlon(
      {"--read", capture.string(), "--pcap-filter", std::to_string(server.port()), "--headless", "--format", "json"},
      10000, {"HOME=" + dir.path().string(), "TZ=UTC"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto records = JsonLines(r.out);
  ASSERT_EQ(records.size(), 2 * session.size()) << r.out;
  for (size_t i = 0; i < session.size(); ++i) {
    SCOPED_TRACE(session[i].status);
    const auto& request = records[2 * i];
    const auto& response = records[2 * i + 1];
    EXPECT_EQ(request["code"], "Accounting-Request");
    EXPECT_EQ(request["src_ip"], "127.0.0.1");
    EXPECT_EQ(request["dst_ip"], "127.0.0.1");
    EXPECT_EQ(request["dst_port"], server.port());
    const auto& attrs = request["attributes"];
    EXPECT_EQ(attrs.size(), session[i].attributes.size()) << attrs.dump();
    for (const auto& a : session[i].attributes) {
      ASSERT_TRUE(attrs.contains(a.name)) << a.name << " in " << attrs.dump();
      // An IPv6 prefix is shown as its wire octets (RFC 3162: reserved, prefix
      // length, prefix padded to 16 octets by radclient), where a detail file
      // has FreeRADIUS's text.
      const std::string expected =
          std::string(a.name) == "Framed-IPv6-Prefix" ? "0x004020010db8000100000000000000000000" : a.shown;
      EXPECT_EQ(Shown(attrs[a.name]), expected) << a.name;
    }
    EXPECT_EQ(response["code"], "Accounting-Response");
    EXPECT_EQ(response["identifier"], request["identifier"]);
    EXPECT_EQ(response["src_port"], server.port());
    EXPECT_EQ(response["dst_port"], request["src_port"]);
    EXPECT_LE(request["timestamp"].get<std::string>(), response["timestamp"].get<std::string>());
  }
  EXPECT_NE(r.err.find("radius=" + std::to_string(2 * session.size()) + " not_radius=0 truncated=0 malformed=0"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace vexlon::testing
