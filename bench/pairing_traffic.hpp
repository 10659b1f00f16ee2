#pragma once
// The traffic the pairing benchmarks read: 64 NASes asking one server at
// 5,000 exchanges a second: access (12 attributes, accepts and rejects),
// accounting (18 attributes, with Acct-Session-Id) and a few CoA and
// Disconnect requests from the server; latencies log-uniform from 0.2 to 200
// ms, 3 in 100 requests retransmitted after a second, 2 in 100 never
// answered; identifiers counted per NAS and port, so they come round again as
// on a busy NAS; every authenticator 16 random octets, as a NAS makes its
// Request Authenticators and as MD5 makes a Response Authenticator look (one
// repeated octet made every request's fold alike, so each retransmission
// check read the open request's bytes).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/frames.hpp"
#include "support/wire.hpp"
#include "udp_frame.hpp"

namespace vexlon::bench {

inline constexpr int64_t kStartMicros = 1700000000LL * 1000000;
inline constexpr const char* kServer = "10.255.0.10";

struct Datagram {
  int64_t at_us;
  int order;
  std::string src;
  uint16_t src_port;
  std::string dst;
  uint16_t dst_port;
  testing::Bytes payload;
};

class Traffic {
 public:
  explicit Traffic(int exchanges) {
    for (int k = 0; k < exchanges; ++k) Exchange(k);
    std::sort(datagrams_.begin(), datagrams_.end(), [](const Datagram& a, const Datagram& b) {
      return a.at_us != b.at_us ? a.at_us < b.at_us : a.order < b.order;
    });
  }
  const std::vector<Datagram>& Datagrams() const { return datagrams_; }

 private:
  uint32_t Next(uint32_t below) { return static_cast<uint32_t>(random_() % below); }
  // Sixteen random octets, as a NAS's Request Authenticator and as the MD5
  // output of a Response Authenticator look.
  void RandomAuthenticator(testing::Bytes& datagram) {
    for (size_t i = 4; i < 20; ++i) datagram[i] = static_cast<uint8_t>(Next(256));
  }
  int64_t Latency() { return std::llround(200.0 * std::pow(10.0, 3.0 * Next(10000) / 10000.0)); }

  void Exchange(int k) {
    const int n = k % 64;
    const std::string nas = "10.0." + std::to_string(n) + ".1";
    const std::string user = (k % 7 == 0 ? "guest" : "user") + std::to_string(k % 5000) + "@example.net";
    const int64_t start = k * 200LL;
    const uint32_t kind = Next(100);
    std::string client = nas, server = kServer;
    uint16_t client_port = static_cast<uint16_t>(50000 + n), server_port = 1812;
    testing::Bytes request;
    uint8_t answer_code = 0;
    auto next_id = [&](int port) { return static_cast<uint8_t>(ids_[{n, port}]++); };
    if (kind < 45) {
      request = testing::WireBuilder(1, next_id(1812))
                    .String(1, user)
                    .Raw(2, testing::Bytes(16, 0x5a))
                    .IPv4(4, nas)
                    .U32(5, static_cast<uint32_t>(k % 48))
                    .U32(6, 2)
                    .U32(7, 1)
                    .String(30, "00-11-22-33-44-55:corp")
                    .String(31, "aa-bb-cc-dd-ee-" + std::to_string(10 + k % 90))
                    .String(32, "nas-" + std::to_string(n))
                    .U32(61, 15)
                    .VendorString(14988, 8, "10M/10M")
                    .VendorString(9, 1, "shell:priv-lvl=15")
                    .Bytes();
      answer_code = kind < 38 ? 2 : 3;
    } else if (kind < 90) {
      server_port = 1813;
      request = testing::WireBuilder(4, next_id(1813))
                    .String(1, user)
                    .IPv4(4, nas)
                    .U32(5, static_cast<uint32_t>(k % 48))
                    .U32(6, 2)
                    .U32(7, 1)
                    .IPv4(8, "100.64." + std::to_string(k % 200) + "." + std::to_string(1 + k % 250))
                    .String(30, "00-11-22-33-44-55:corp")
                    .String(31, "aa-bb-cc-dd-ee-" + std::to_string(10 + k % 90))
                    .String(32, "nas-" + std::to_string(n))
                    .U32(40, 3)
                    .U32(41, 0)
                    .U32(42, 123456789)
                    .U32(43, 987654321)
                    .String(44, "sess-" + std::to_string(k))
                    .U32(45, 1)
                    .U32(46, 3600)
                    .U32(47, 1000)
                    .U32(61, 15)
                    .Bytes();
      answer_code = 5;
    } else {
      client = kServer;
      server = nas;
      client_port = 4799;
      server_port = 3799;
      const bool coa = kind < 95;
      request = testing::WireBuilder(coa ? 43 : 40, next_id(3799))
                    .String(1, user)
                    .String(44, "sess-" + std::to_string(k))
                    .VendorString(14988, 8, "20M/20M")
                    .Bytes();
      answer_code = coa ? 44 : 41;
    }
    RandomAuthenticator(request);
    Add(start, client, client_port, server, server_port, request);
    int64_t last = start;
    if (Next(100) < 3) {
      last += 1000000 + Next(1000);
      Add(last, client, client_port, server, server_port, request);
    }
    if (Next(100) < 2) return;
    testing::WireBuilder answer(answer_code, request[1]);
    if (answer_code <= 3) answer.String(18, answer_code == 2 ? "Welcome" : "Authentication failed").U32(27, 3600);
    testing::Bytes answer_bytes = answer.Bytes();
    RandomAuthenticator(answer_bytes);
    Add(last + Latency(), server, server_port, client, client_port, std::move(answer_bytes));
  }

  void Add(int64_t at, const std::string& src, uint16_t sp, const std::string& dst, uint16_t dp,
           testing::Bytes payload) {
    datagrams_.push_back({at, order_++, src, sp, dst, dp, std::move(payload)});
  }

  std::mt19937 random_{1812};
  std::map<std::pair<int, int>, int> ids_;
  std::vector<Datagram> datagrams_;
  int order_ = 0;
};

inline constexpr int kExchanges = 100000;

// The traffic as frames of a capture file, in the order they were sent.
inline std::vector<testing::CapturedFrame> CaptureFrames(const Traffic& traffic) {
  std::vector<testing::CapturedFrame> frames;
  for (const Datagram& d : traffic.Datagrams()) {
    frames.push_back(UDPFrame(kStartMicros + d.at_us, d.src, d.src_port, d.dst, d.dst_port, d.payload));
  }
  return frames;
}

}  // namespace vexlon::bench
