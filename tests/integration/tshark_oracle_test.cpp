// tshark as an independent judge of request/answer pairing: a generated
// capture with a realistic mix (overlapping exchanges of eight NASes, latencies
// from a fraction of a millisecond to seconds, retransmissions, requests never
// answered, change-of-authorization from the server) is read by vexlon and by
// tshark's RADIUS dissector, and for every answer both must name the same
// request frame and the same time from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/frames.hpp"
#include "support/json_lines.hpp"
#include "support/test_support.hpp"
#include "support/wire.hpp"

namespace vexlon::testing {
namespace {

constexpr const char* kTshark = "/usr/bin/tshark";
const std::vector<std::string> kEnv = {"HOME=/nonexistent", "TZ=UTC"};
constexpr int64_t kStartMicros = 1700000000LL * 1000000;
constexpr const char* kServer = "10.1.255.1";

struct Timed {
  int64_t at_us;
  int order;  // ties keep the order they were made in
  Bytes frame;
};

// The traffic of `exchanges` exchanges, starting every 20 ms or so. Each
// client numbers its requests per server port, so no identifier comes back
// within the capture: tshark tells a new request from a retransmission by the
// identifier within a few seconds, and keys them by the client's address and
// port and the server's port only (an answer may come back through a proxy),
// finer points this mix leaves alone.
class Mix {
 public:
  explicit Mix(int exchanges) {
    for (int k = 0; k < exchanges; ++k) Exchange(k);
    std::sort(frames_.begin(), frames_.end(), [](const Timed& a, const Timed& b) {
      return a.at_us != b.at_us ? a.at_us < b.at_us : a.order < b.order;
    });
  }

  std::string Pcap() const {
    std::vector<CapturedFrame> frames;
    for (const Timed& t : frames_) {
      const int64_t at = kStartMicros + t.at_us;
      frames.push_back({at / 1000000, static_cast<uint32_t>(at % 1000000), t.frame});
    }
    return PcapFile(1, frames);
  }
  size_t Frames() const { return frames_.size(); }
  int Retransmissions() const { return retransmissions_; }
  int Unanswered() const { return unanswered_; }

 private:
  uint32_t Next(uint32_t below) { return static_cast<uint32_t>(random_() % below); }
  // Log-uniform between 200 µs and 2 s.
  int64_t Latency() { return std::llround(200.0 * std::pow(10.0, 4.0 * Next(10000) / 10000.0)); }

  void Exchange(int k) {
    const int nas_index = k % 8;
    const std::string nas = "10.1.0." + std::to_string(nas_index + 1);
    const auto nas_port = static_cast<uint16_t>(50000 + nas_index);
    const int64_t start = k * 20000LL + Next(15000);
    const uint32_t kind = Next(100);
    // Who asks: the NAS (access, accounting) or the server (CoA, Disconnect).
    std::string client = nas, server = kServer;
    uint16_t client_port = nas_port, server_port = 1812;
    Bytes request;
    uint8_t answer_code = 0;
    const std::string user = "user" + std::to_string(k) + "@example.net";
    if (kind < 55) {
      const auto id = static_cast<uint8_t>(next_id_[{nas_index, 1812}]++);
      request = WireBuilder(1, id)
                    .Authenticator(static_cast<uint8_t>(k))
                    .String(1, user)
                    .IPv4(4, nas)
                    .U32(5, static_cast<uint32_t>(k))
                    .String(31, "aa-bb-cc-00-00-" + std::to_string(k % 100))
                    .Bytes();
      answer_code = kind < 40 ? 2 : (kind < 50 ? 3 : 11);
    } else if (kind < 92) {
      server_port = 1813;
      const auto id = static_cast<uint8_t>(next_id_[{nas_index, 1813}]++);
      request = WireBuilder(4, id)
                    .Authenticator(static_cast<uint8_t>(k))
                    .String(1, user)
                    .IPv4(4, nas)
                    .U32(40, static_cast<uint32_t>(1 + k % 3))
                    .String(44, "sess-" + std::to_string(k))
                    .U32(41, 0)
                    .Bytes();
      answer_code = 5;
    } else {
      client = kServer;
      server = nas;
      client_port = 3799 + 1000;
      server_port = 3799;
      const auto id = static_cast<uint8_t>(next_id_[{-1, 3799}]++);  // one client: the server
      const bool coa = kind < 96;
      request = WireBuilder(coa ? 43 : 40, id)
                    .Authenticator(static_cast<uint8_t>(k))
                    .String(1, user)
                    .String(44, "sess-" + std::to_string(k))
                    .Bytes();
      answer_code = coa ? (kind % 2 ? 44 : 45) : 41;
    }
    const Bytes to_server = UDPv4(client, client_port, server, server_port, request);
    Add(start, Ethernet(0x0800, to_server));
    // Transmissions: one in ten requests is sent again after a second, and
    // sometimes again; one in twenty is never answered.
    int64_t last = start;
    if (Next(10) == 0) {
      const uint32_t copies = 1 + Next(2);
      for (uint32_t c = 0; c < copies; ++c) {
        last += 1000000 + Next(1000);
        Add(last, Ethernet(0x0800, to_server));
        ++retransmissions_;
      }
    }
    if (Next(20) == 0) {
      ++unanswered_;
      return;
    }
    const int64_t latency = last == start ? Latency() : 200 + Next(50000);
    const Bytes answer =
        WireBuilder(answer_code, request[1]).Authenticator(static_cast<uint8_t>(k + 1)).U32(27, 3600).Bytes();
    Add(last + latency, Ethernet(0x0800, UDPv4(server, server_port, client, client_port, answer)));
  }

  void Add(int64_t at_us, Bytes frame) { frames_.push_back({at_us, order_++, std::move(frame)}); }

  std::mt19937 random_{20261215};
  std::map<std::pair<int, int>, int> next_id_;
  std::vector<Timed> frames_;
  int order_ = 0;
  int retransmissions_ = 0;
  int unanswered_ = 0;
};

bool IsAnswerCode(int code) {
  return code == 2 || code == 3 || code == 5 || code == 11 || code == 41 || code == 42 || code == 44 || code == 45;
}

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!line.empty() && line.back() == separator) parts.emplace_back();
  return parts;
}

// A time in seconds as tshark prints it ("1.020501000") in whole microseconds.
int64_t Micros(const std::string& seconds) { return std::llround(std::stod(seconds) * 1e6); }

struct TsharkFrame {
  int code = 0;
  int64_t request_frame = 0;   // an answer's
  int64_t time_us = -1;        // an answer's time from the request
  int64_t duplicate_of = 0;    // a request seen before
  int64_t response_frame = 0;  // a request's answer
};

TEST(TsharkOracle, EveryAnswerPairsWithTheSameRequestAndLatency) {
  if (::access(kTshark, X_OK) != 0) GTEST_SKIP() << "tshark is not installed (package tshark)";
  const Mix mix(400);
  ASSERT_GT(mix.Retransmissions(), 20);
  ASSERT_GT(mix.Unanswered(), 10);
  TempDir dir;
  const auto file = dir.Write("mix.pcap", mix.Pcap());

  auto run = RunVexlon({"--read", file.string(), "--headless", "--format", "json"}, 30000, kEnv);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto records = JsonLines(run.out);
  // Every frame decodes, so vexlon's numbers are tshark's frame numbers.
  ASSERT_EQ(records.size(), mix.Frames()) << run.err;
  for (size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i]["number"], i + 1);

  // Two passes, so that requests also learn their answer's frame.
  auto shark = Process::Program({kTshark,       "-r",
                                 file.string(), "-2",
                                 "-T",          "fields",
                                 "-E",          "separator=,",
                                 "-e",          "frame.number",
                                 "-e",          "radius.code",
                                 "-e",          "radius.reqframe",
                                 "-e",          "radius.time",
                                 "-e",          "radius.req.dup",
                                 "-e",          "radius.rspframe"})
                   ->Wait(60000);
  ASSERT_EQ(shark.status, 0) << shark.err;
  std::map<int64_t, TsharkFrame> frames;
  std::istringstream in(shark.out);
  for (std::string line; std::getline(in, line);) {
    const auto f = Split(line, ',');
    ASSERT_EQ(f.size(), 6u) << line;
    TsharkFrame& t = frames[std::stoll(f[0])];
    t.code = std::stoi(f[1]);
    if (!f[2].empty()) t.request_frame = std::stoll(f[2]);
    if (!f[3].empty()) t.time_us = Micros(f[3]);
    if (!f[4].empty()) t.duplicate_of = std::stoll(f[4]);
    if (!f[5].empty()) t.response_frame = std::stoll(f[5]);
  }
  ASSERT_EQ(frames.size(), records.size()) << shark.out;

  int answers = 0, retransmitted_answers = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& record = records[i];
    const auto number = static_cast<int64_t>(i + 1);
    const TsharkFrame& t = frames[number];
    SCOPED_TRACE("frame " + std::to_string(number) + ": " + record.dump().substr(0, 200));
    if (!IsAnswerCode(t.code)) {
      // A retransmission is the copy of the same request tshark saw first.
      EXPECT_EQ(record.value("retransmission_of", int64_t{0}), t.duplicate_of);
      continue;
    }
    ++answers;
    ASSERT_NE(t.request_frame, 0) << "tshark pairs every answer here";
    EXPECT_EQ(record.value("response_to", int64_t{0}), t.request_frame);
    // tshark times an answer from the first transmission of its request.
    ASSERT_TRUE(record.contains("latency_ms"));
    EXPECT_EQ(std::llround(record["latency_ms"].get<double>() * 1000), t.time_us);
    if (record["latency_last_ms"] != record["latency_ms"]) ++retransmitted_answers;
  }
  EXPECT_GT(answers, 300);
  EXPECT_GT(retransmitted_answers, 10) << "latencies from the first and the last transmission differ";

  // The requests tshark found no answer for are the ones vexlon lists as
  // unanswered.
  auto listed = RunVexlon({"--read", file.string(), "--headless", "--format", "transactions"}, 30000, kEnv);
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::set<int64_t> unanswered_by_vexlon, unanswered_by_tshark;
  for (const auto& tx : JsonLines(listed.out)) {
    if (tx["result"] == "unanswered") unanswered_by_vexlon.insert(tx["request"].get<int64_t>());
  }
  for (const auto& [number, t] : frames) {
    if (!IsAnswerCode(t.code) && t.duplicate_of == 0 && t.response_frame == 0) unanswered_by_tshark.insert(number);
  }
  EXPECT_EQ(unanswered_by_vexlon.size(), static_cast<size_t>(mix.Unanswered()));
  EXPECT_EQ(unanswered_by_vexlon, unanswered_by_tshark);
}

}  // namespace
}  // namespace vexlon::testing
