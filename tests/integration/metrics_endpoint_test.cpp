// The metrics endpoint of the real executable, scraped by a real Prometheus
// server on loopback: the transactions and the median latency Prometheus
// computes agree with the headless summary of the same capture. And the
// endpoint of a headless run as promtool reads it, with its label bound from
// the configuration file, beside clients that misbehave; and a taken address.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/frames.hpp"
#include "support/http_client.hpp"
#include "support/test_support.hpp"
#include "support/tmux_session.hpp"
#include "support/wire.hpp"
#include "util/sleep.hpp"

namespace vexlon::testing {
namespace {

constexpr int64_t kStartMicros = 1700000000LL * 1000000;
constexpr const char* kServer = "192.0.2.1";

// The program's path on PATH, or "".
std::string Find(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const auto candidate = std::filesystem::path(dir) / name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// Waits, a query at a time, until check holds; false when timeout passes.
template <class Check>
bool Within(std::chrono::seconds timeout, Check check) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!check()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    (void)util::SleepFor(std::stop_token(), std::chrono::milliseconds(50));
  }
  return true;
}

Bytes AccessRequest(uint8_t id, const std::string& nas) {
  return WireBuilder(1, id).Authenticator(id).String(1, "alice").IPv4(4, nas).Bytes();
}

Bytes Accept(uint8_t id) { return WireBuilder(2, id).Authenticator(0x77).Bytes(); }

// A capture of three NAS and their server: 30 answered requests whose
// latencies are 2, 3 ... 31 ms, two of them retransmitted on the way, and four
// that are never answered.
std::string Capture() {
  std::vector<CapturedFrame> frames;
  auto frame = [&](int64_t at_us, const std::string& client, bool from_nas, const Bytes& radius) {
    const Bytes ip =
        from_nas ? UDPv4(client, 40000, kServer, 1812, radius) : UDPv4(kServer, 1812, client, 40000, radius);
    const int64_t t = kStartMicros + at_us;
    frames.push_back({t / 1000000, static_cast<uint32_t>(t % 1000000), Ethernet(0x0800, ip)});
  };
  for (int i = 0; i < 34; ++i) {
    const std::string nas = "10.0.0." + std::to_string(1 + i % 3);
    const auto id = static_cast<uint8_t>(i);
    const int64_t start = int64_t{i} * 100000;  // 100 ms apart
    frame(start, nas, true, AccessRequest(id, nas));
    if (i >= 30) continue;
    if (i == 10 || i == 11) frame(start + 7000, nas, true, AccessRequest(id, nas));  // retransmitted after 7 ms
    frame(start + (2 + i) * 1000, nas, false, Accept(id));
  }
  return PcapFile(1, frames);
}

struct Summary {
  int answered = -1, unanswered = -1, retransmissions = -1;
  double p50_ms = -1;
};

Summary ParseSummary(const std::string& err) {
  Summary s;
  std::smatch m;
  if (std::regex_search(
          err, m,
          std::regex(R"(Transactions: (\d+) answered, (\d+) unanswered, (\d+) retransmissions.*p50 ([\d.]+) ms)"))) {
    s.answered = std::stoi(m[1]);
    s.unanswered = std::stoi(m[2]);
    s.retransmissions = std::stoi(m[3]);
    s.p50_ms = std::stod(m[4]);
  }
  return s;
}

// The value of a Prometheus query's single result, or none yet.
std::optional<double> Query(int port, const std::string& promql) {
  std::string encoded;
  for (const char ch : promql) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '_' || c == '.' || c == '-') {
      encoded += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      encoded += hex;
    }
  }
  auto got = HttpGet(port, "/api/v1/query?query=" + encoded);
  if (!got || got->status != 200) return std::nullopt;
  auto json = nlohmann::json::parse(got->body, nullptr, false);
  if (json.is_discarded() || json["status"] != "success") return std::nullopt;
  const auto& result = json["data"]["result"];
  if (!result.is_array() || result.size() != 1) return std::nullopt;
  const std::string value = result[0]["value"][1];
  if (value == "NaN") return std::nullopt;
  return std::stod(value);
}

// The histogram's bounds, in seconds, around a latency: the bucket it falls in.
std::pair<double, double> BucketAround(double seconds) {
  const double bounds[] = {0, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 30};
  for (size_t i = 1; i < std::size(bounds); ++i) {
    if (seconds <= bounds[i]) return {bounds[i - 1], bounds[i]};
  }
  return {30, 1e9};
}

TEST(MetricsEndpoint, PrometheusScrapesWhatTheHeadlessSummarySays) {
  const std::string prometheus = Find("prometheus");
  if (prometheus.empty()) GTEST_SKIP() << "prometheus is not installed (package prometheus)";
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed (package tmux)";
  TempDir dir;
  const auto pcap = dir.Write("capture.pcap", Capture());
  const std::vector<std::string> env = {"HOME=" + dir.path().string(), "TZ=UTC"};

  auto headless = RunVexlon({"--headless", "--read", pcap.string()}, 20000, env);
  ASSERT_EQ(headless.status, 0) << headless.err;
  const Summary summary = ParseSummary(headless.err);
  ASSERT_EQ(summary.answered, 30) << headless.err;
  ASSERT_EQ(summary.unanswered, 4) << headless.err;
  ASSERT_EQ(summary.retransmissions, 2) << headless.err;

  // The interface stays up once the file is read: Prometheus scrapes it there.
  const int metrics_port = FreeTCPPort();
  TmuxSession tmux(dir);
  tmux.Start({VexlonBinary(), "--read", pcap.string(), "--metrics", "127.0.0.1:" + std::to_string(metrics_port)},
             "xterm-256color", 120, 40, env);
  ASSERT_TRUE(tmux.WaitFor("F10")) << tmux.Screen();

  const int web_port = FreeTCPPort();
  const auto config = dir.Write("prometheus.yml",
                                "global:\n"
                                "  scrape_interval: 200ms\n"
                                "  scrape_timeout: 200ms\n"
                                "scrape_configs:\n"
                                "  - job_name: vexlon\n"
                                "    static_configs:\n"
                                "      - targets: ['127.0.0.1:" +
                                    std::to_string(metrics_port) + "']\n");
  auto server = Process::Program(
      {prometheus, "--config.file=" + config.string(), "--storage.tsdb.path=" + (dir.path() / "data").string(),
       "--web.listen-address=127.0.0.1:" + std::to_string(web_port), "--log.level=warn"},
      (dir.path() / "prometheus.log").string());

  const double transactions = summary.answered + summary.unanswered;
  std::optional<double> seen;
  EXPECT_TRUE(Within(std::chrono::seconds(30),
                     [&] {
                       seen = Query(web_port, "sum(vexlon_transactions_total)");
                       return seen && *seen == transactions;
                     }))
      << "last seen: " << seen.value_or(-1) << "\n"
      << ReadWholeFile(dir.path() / "prometheus.log");
  struct Case {
    std::string promql;
    double value;
  };
  for (const Case& c :
       {Case{"sum(vexlon_transactions_total{outcome=\"answered\"})", 30.0},
        Case{"sum(vexlon_transactions_total{outcome=\"unanswered\"})", 4.0},
        Case{"sum(vexlon_retransmissions_total)", 2.0}, Case{"count(count by (nas) (vexlon_transactions_total))", 3.0},
        Case{"sum(vexlon_access_responses_total{code=\"Access-Accept\"})", 30.0}, Case{"up{job=\"vexlon\"}", 1.0}}) {
    EXPECT_EQ(Query(web_port, c.promql), c.value) << c.promql;
  }
  EXPECT_EQ(Query(web_port, "sum(vexlon_retransmissions_total)"), summary.retransmissions);
  // The median Prometheus interpolates lies in the bucket the summary's exact
  // median falls in.
  const auto median =
      Query(web_port, "histogram_quantile(0.5, sum by (le) (vexlon_transaction_latency_seconds_bucket))");
  ASSERT_TRUE(median);
  const auto [low, high] = BucketAround(summary.p50_ms / 1000);
  EXPECT_GT(*median, low) << "summary p50 " << summary.p50_ms << " ms";
  EXPECT_LE(*median, high) << "summary p50 " << summary.p50_ms << " ms";

  tmux.Keys({"F10"});
  server->Signal(SIGTERM);
  server->Wait(10000);
}

TEST(MetricsEndpoint, HeadlessEndpointPassesPromtoolAndBoundsItsLabels) {
  const std::string promtool = Find("promtool");
  if (promtool.empty()) GTEST_SKIP() << "promtool is not installed (package prometheus)";
  TempDir dir;
  const int metrics_port = FreeTCPPort();
  const int listen_port = FreeUDPPort();
  // The endpoint and its bound from the configuration file alone.
  dir.Write("config.yaml",
            "metrics:\n  listen: 127.0.0.1:" + std::to_string(metrics_port) + "\n  max_label_values: 2\n");
  Process vexlon({"--headless", "--listen", "127.0.0.1:" + std::to_string(listen_port), "--config",
                  (dir.path() / "config.yaml").string()},
                 {"HOME=" + dir.path().string()}, false);
  ASSERT_TRUE(vexlon.WaitForStderr("UDP mirror receiver started")) << vexlon.err();

  // Beside the scrapes: a client sending bytes that are no HTTP, and one that
  // connects and says nothing for as long as the test runs.
  const int garbage = ConnectLoopback(metrics_port);
  const int silent = ConnectLoopback(metrics_port);
  ASSERT_GE(garbage, 0);
  ASSERT_GE(silent, 0);
  const std::string junk(4096, '\xff');
  ASSERT_GT(::send(garbage, junk.data(), junk.size(), MSG_NOSIGNAL), 0);

  std::vector<Bytes> datagrams;
  for (int i = 0; i < 5; ++i) {
    datagrams.push_back(AccessRequest(static_cast<uint8_t>(i), "10.0.0." + std::to_string(i + 1)));
    datagrams.push_back(Accept(static_cast<uint8_t>(i)));
  }
  SendUDP(listen_port, datagrams);
  // Packets are counted as each is taken, transactions once the burst they
  // ended in is through: a scrape may fall between the two.
  const std::string tail =
      ",server=\"127.0.0.1:" + std::to_string(listen_port) + "\",code=\"Access-Request\",outcome=\"answered\"}";
  std::string text;
  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] {
    auto got = HttpGet(metrics_port, "/metrics");
    if (!got || got->status != 200) return false;
    text = got->body;
    return SampleValue(text, "vexlon_packets_total{code=\"Access-Accept\",source=\"udpmirror\"}") == 5.0 &&
           SampleValue(text, "vexlon_transactions_total{nas=\"other\"" + tail) == 3.0;
  })) << text;
  EXPECT_EQ(SampleValue(text, "vexlon_transactions_total{nas=\"10.0.0.1\"" + tail), 1.0) << text;
  EXPECT_EQ(SampleValue(text, "vexlon_transactions_total{nas=\"10.0.0.2\"" + tail), 1.0) << text;
  EXPECT_EQ(SampleValue(text, "vexlon_transactions_total{nas=\"other\"" + tail), 3.0) << text;
  EXPECT_EQ(text.find("10.0.0.3"), std::string::npos);

  const auto scraped = dir.Write("scrape.txt", text);
  const std::string checked =
      RunCommand({"/bin/sh", "-c", promtool + " check metrics < " + scraped.string() + " 2>&1; echo status=$?"});
  EXPECT_EQ(checked, "status=0\n");

  ::close(garbage);
  ::close(silent);
  vexlon.Signal(SIGTERM);
  auto result = vexlon.Wait();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("Captured: 10 packets"), std::string::npos) << result.err;
}

TEST(MetricsEndpoint, ATakenAddressFailsTheRunAtStartup) {
  TempDir dir;
  const testing::ListeningSocket held = testing::ListenOnLoopback();
  ASSERT_GE(held.fd, 0);
  const std::string address = "127.0.0.1:" + std::to_string(held.port);
  const auto pcap = dir.Write("capture.pcap", Capture());
  auto result =
      RunVexlon({"--headless", "--read", pcap.string(), "--metrics", address}, 10000, {"HOME=" + dir.path().string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: metrics: " + address + ": address already in use\n");
  ::close(held.fd);
}

}  // namespace
}  // namespace vexlon::testing
