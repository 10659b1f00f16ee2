// What the shared secret costs on the headless path, side by side with the
// same run without one, over the same capture file:
//
// - BmHeadlessSecret/<format>: the whole headless run of the capture in this
//   process (the file read and decoded on its own thread, the feed with the
//   tracker and the verifier, the formatter writing to a null stream), once
//   with the secret every packet was signed with and once without a secret
//   (the verifier then only raises the hygiene flags). CPU time of the whole
//   process, per packet; the overhead in per cent, also taken on the
//   consumer's thread alone, where the verifier runs (bench::SideBySideByThread).
// - BmVerifier: the verifier alone over decoded packets (with their paired
//   requests), with the secret and without, for profiling.
// - BmDigestsAlone: only the MD5 and HMAC-MD5 digests the secret asks of the
//   same traffic: the floor of what verification can cost with this MD5.
//
// Each round runs both variants in alternating order; the medians over the
// rounds are reported. The machine is shared: CPU time moves less than wall
// time with the load, and alternating keeps drifts out of the ratio.
//
// The traffic: 64 NASes asking one server, as transaction_bench's, signed the
// way real peers sign it: Access-Requests with a User-Password and a
// Message-Authenticator, Accept and Reject with one too, Accounting-Requests
// and their responses, a few CoA-Requests from the server with their ACKs.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "auth/digest.hpp"
#include "auth/verifier.hpp"
#include "buffer/ring_buffer.hpp"
#include "capture/pcap_file.hpp"
#include "feed/feed.hpp"
#include "headless_run.hpp"
#include "output/formatter.hpp"
#include "radius/decoder.hpp"
#include "radius/embedded.hpp"
#include "side_by_side.hpp"
#include "support/frames.hpp"
#include "support/wire.hpp"
#include "transaction/codes.hpp"

namespace {

using namespace vexlon;
using bench::ProcessCpuNanos;
using bench::SideBySide;
using testing::Bytes;
using testing::WireBuilder;

constexpr int64_t kStartMicros = 1700000000LL * 1000000;
constexpr const char* kServer = "10.255.0.10";
constexpr const char* kSecret = "bench-shared-secret";
constexpr int kExchanges = 50000;

struct Datagram {
  int64_t at_us;
  std::string src;
  uint16_t src_port;
  std::string dst;
  uint16_t dst_port;
  Bytes payload;
};

size_t MessageAuthenticatorAt(const Bytes& d) {
  for (size_t at = 20; at + 2 <= d.size() && d[at + 1] >= 2; at += d[at + 1]) {
    if (d[at] == 80) return at + 2;
  }
  return 0;
}

// What a peer holding the secret fills in: the Message-Authenticator, then
// the authenticator (a digest for accounting-style requests and answers).
void Sign(Bytes& d, bool signed_request, const Bytes& request_auth) {
  auth::Md5 md5;
  auth::HmacMd5 hmac;
  if (signed_request) std::fill(d.begin() + 4, d.begin() + 20, 0);
  if (!request_auth.empty()) std::copy(request_auth.begin(), request_auth.begin() + 16, d.begin() + 4);
  if (const size_t ma = MessageAuthenticatorAt(d)) {
    const auto at = static_cast<std::ptrdiff_t>(ma);
    std::fill(d.begin() + at, d.begin() + at + 16, 0);
    const auth::Digest mac = hmac.Of(auth::AsBytes(kSecret), {d});
    std::copy(mac.begin(), mac.end(), d.begin() + at);
  }
  if (signed_request || !request_auth.empty()) {
    const auth::Digest a = md5.Of({d, auth::AsBytes(kSecret)});
    std::copy(a.begin(), a.end(), d.begin() + 4);
  }
}

std::vector<Datagram> MakeTraffic() {
  std::mt19937 random(1812);
  std::map<std::pair<int, int>, int> ids;
  std::vector<Datagram> out;
  for (int k = 0; k < kExchanges; ++k) {
    const int n = k % 64;
    const std::string nas = "10.0." + std::to_string(n) + ".1";
    const std::string user = "user" + std::to_string(k % 5000) + "@example.net";
    const auto kind = static_cast<uint32_t>(random() % 100);
    std::string client = nas, server = kServer;
    uint16_t client_port = static_cast<uint16_t>(50000 + n), server_port = 1812;
    auto next_id = [&](int port) { return static_cast<uint8_t>(ids[{n, port}]++); };
    Bytes request;
    uint8_t answer_code = 0;
    bool signed_request = false;
    if (kind < 45) {
      request = WireBuilder(1, next_id(1812))
                    .Authenticator(static_cast<uint8_t>(random()))
                    .Raw(80, Bytes(16, 0))
                    .String(1, user)
                    .Raw(2, Bytes(16, 0x5a))
                    .IPv4(4, nas)
                    .U32(5, static_cast<uint32_t>(k % 48))
                    .U32(6, 2)
                    .String(30, "00-11-22-33-44-55:corp")
                    .String(31, "aa-bb-cc-dd-ee-" + std::to_string(10 + k % 90))
                    .String(32, "nas-" + std::to_string(n))
                    .U32(61, 15)
                    .VendorString(14988, 8, "10M/10M")
                    .Bytes();
      answer_code = kind < 38 ? 2 : 3;
    } else if (kind < 95) {
      server_port = 1813;
      signed_request = true;
      request = WireBuilder(4, next_id(1813))
                    .String(1, user)
                    .IPv4(4, nas)
                    .U32(5, static_cast<uint32_t>(k % 48))
                    .IPv4(8, "100.64." + std::to_string(k % 200) + "." + std::to_string(1 + k % 250))
                    .String(31, "aa-bb-cc-dd-ee-" + std::to_string(10 + k % 90))
                    .U32(40, 3)
                    .U32(42, 123456789)
                    .U32(43, 987654321)
                    .String(44, "sess-" + std::to_string(k))
                    .U32(46, 3600)
                    .U32(61, 15)
                    .Bytes();
      answer_code = 5;
    } else {
      client = kServer;
      server = nas;
      client_port = 4799;
      server_port = 3799;
      signed_request = true;
      request = WireBuilder(43, next_id(3799))
                    .Raw(80, Bytes(16, 0))
                    .String(1, user)
                    .String(44, "sess-" + std::to_string(k))
                    .VendorString(14988, 8, "20M/20M")
                    .Bytes();
      answer_code = 44;
    }
    Sign(request, signed_request, {});
    const int64_t start = k * 200LL;
    out.push_back({start, client, client_port, server, server_port, request});
    WireBuilder answer(answer_code, request[1]);
    if (answer_code <= 3) answer.Raw(80, Bytes(16, 0)).String(18, "Welcome").U32(27, 3600);
    Bytes reply = answer.Bytes();
    Sign(reply, false, Bytes(request.begin() + 4, request.begin() + 20));
    out.push_back({start + 150, server, server_port, client, client_port, reply});
  }
  std::stable_sort(out.begin(), out.end(), [](const Datagram& a, const Datagram& b) { return a.at_us < b.at_us; });
  return out;
}

const std::vector<Datagram>& Traffic() {
  static const std::vector<Datagram> traffic = MakeTraffic();
  return traffic;
}

const radius::Dictionary& Dict() {
  static const auto dict = radius::LoadEmbeddedDictionaries();
  return *dict;
}

const std::string& CaptureFile() {
  static const std::string path = [] {
    std::vector<testing::CapturedFrame> frames;
    for (const Datagram& d : Traffic()) {
      frames.push_back(bench::UDPFrame(kStartMicros + d.at_us, d.src, d.src_port, d.dst, d.dst_port, d.payload));
    }
    return bench::WriteTempCapture("secrets-bench", frames);
  }();
  return path;
}

// The headless run of the capture, as app::RunHeadless drives it; the CPU
// nanoseconds of the whole process. Counts the packets whose checks all
// passed, so a run that verified nothing cannot pass for a fast one.
bench::RunCpu HeadlessOnce(bool secret, const std::string& format, size_t& listed, size_t& authentic) {
  bench::NullWriter out;
  auto formatter = std::move(*output::NewFormatter(format, out));
  auth::Verifier verifier(auth::SecretBook::Make(secret ? kSecret : "", {}));
  feed::FeedOptions options;
  options.keep_list = false;
  options.correlate = false;
  options.aggregate = false;
  options.tracking.checker = &verifier;
  feed::Feed::Hooks hooks;
  hooks.on_listed = [&](const radius::Packet& packet, const feed::Listing& listing) {
    ++listed;
    if (listing.facts != nullptr && listing.facts->checks.Authentic()) ++authentic;
    return formatter->WritePacket(packet, output::PacketContext{listing.number, listing.facts, {}});
  };
  hooks.on_idle = [&] { return formatter->Flush(); };
  return bench::HeadlessRunOnce(CaptureFile(), Dict(), std::move(options), hooks);
}

void BmHeadlessSecret(benchmark::State& state, const std::string& format) {
  const size_t packets = Traffic().size();
  (void)CaptureFile();
  constexpr int kRounds = 15;
  bench::SideBySideByThread(state, packets, kRounds, "no secret", "secret", [&](bool secret) {
    size_t listed = 0, authentic = 0;
    const bench::RunCpu took = HeadlessOnce(secret, format, listed, authentic);
    if (listed != packets || authentic != (secret ? packets : 0)) {
      std::fprintf(stderr, "listed %zu, authentic %zu of %zu packets\n", listed, authentic, packets);
      std::abort();
    }
    return took;
  });
}
BENCHMARK_CAPTURE(BmHeadlessSecret, text, std::string("text"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BmHeadlessSecret, json, std::string("json"))->Iterations(1)->Unit(benchmark::kSecond);

// The verifier alone: every packet with its paired request, with the secret
// (arg 1) or without one (arg 0, the hygiene flags and the ledger only); the
// difference is what the secret costs the verifier per packet.
void BmVerifier(benchmark::State& state) {
  radius::Decoder decoder(Dict());
  std::vector<radius::PacketRef> packets;
  for (const Datagram& d : Traffic()) {
    packets.push_back(*decoder.DecodeCaptured(d.payload, *util::IPAddr::Parse(d.src), d.src_port,
                                              *util::IPAddr::Parse(d.dst), d.dst_port,
                                              util::Timestamp::UTC((kStartMicros + d.at_us) * 1000)));
  }
  auth::Verifier verifier(auth::SecretBook::Make(state.range(0) != 0 ? kSecret : "", {}));
  for (auto _ : state) {
    for (size_t i = 0; i < packets.size(); ++i) {
      const radius::Packet* request = i % 2 == 1 ? packets[i - 1].Get() : nullptr;
      benchmark::DoNotOptimize(verifier.Check(*packets[i], request));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(packets.size()));
}
BENCHMARK(BmVerifier)->ArgName("secret")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The digests alone, over the messages the verifier lays out for the same
// traffic (made outside the loop): the least a verifier built on this MD5
// can cost per packet, against which BmVerifier's difference with and
// without the secret is read.
void BmDigestsAlone(benchmark::State& state) {
  std::vector<Bytes> md5_messages;
  std::vector<Bytes> hmac_messages;
  const std::vector<Datagram>& traffic = Traffic();
  for (size_t i = 0; i < traffic.size(); ++i) {
    Bytes d = traffic[i].payload;
    const uint8_t code = d[0];
    const bool answer = transaction::IsAnswer(code);
    const bool signed_packet = answer || code == 4 || code == 40 || code == 43;
    if (answer) {
      std::copy_n(traffic[i - 1].payload.begin() + 4, 16, d.begin() + 4);
    } else if (code != 1 && code != 12) {
      std::fill_n(d.begin() + 4, 16, 0);
    }
    if (const size_t ma = MessageAuthenticatorAt(d)) {
      Bytes zeroed = d;
      std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(ma), 16, 0);
      hmac_messages.push_back(std::move(zeroed));
    }
    if (signed_packet) {
      d.insert(d.end(), kSecret, kSecret + std::char_traits<char>::length(kSecret));
      md5_messages.push_back(std::move(d));
    }
  }
  auth::Md5 md5;
  auth::HmacMd5 hmac;
  for (auto _ : state) {
    for (const Bytes& m : md5_messages) benchmark::DoNotOptimize(md5.Of({m}));
    for (const Bytes& m : hmac_messages) benchmark::DoNotOptimize(hmac.Of(auth::AsBytes(kSecret), {m}));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(traffic.size()));
}
BENCHMARK(BmDigestsAlone)->Unit(benchmark::kMillisecond);

// The secret looked up for every packet's client, with a secret per NAS as
// a clients.conf lists them (one override per address, and a few prefixes
// beside them): what the lookup costs once a run has many overrides.
void BmSecretLookup(benchmark::State& state) {
  const auto nases = static_cast<int>(state.range(0));
  std::map<std::string, std::string> overrides = {{"10.0.0.0/8", "wide"}, {"10.0.0.0/16", "site"}};
  for (int n = 0; n < nases; ++n)
    overrides["10.0." + std::to_string(n % 256) + "." + std::to_string(1 + n / 256)] = "nas";
  const auth::SecretBook book = auth::SecretBook::Make(kSecret, overrides);
  std::vector<std::optional<util::IPAddr>> clients;
  for (const Datagram& d : Traffic()) {
    clients.push_back(util::IPAddr::Parse(transaction::IsAnswer(d.payload[0]) ? d.dst : d.src));
  }
  for (auto _ : state) {
    for (const auto& client : clients) benchmark::DoNotOptimize(book.Find(client));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(clients.size()));
}
BENCHMARK(BmSecretLookup)->Arg(0)->Arg(64)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One headless run per iteration, for counting instructions side by side
// under valgrind --tool=callgrind --toggle-collect='*HeadlessOnce*' (the
// traffic and the capture file are made outside it).
void BmHeadlessRun(benchmark::State& state, const std::string& format, bool secret) {
  (void)CaptureFile();
  for (auto _ : state) {
    size_t listed = 0, authentic = 0;
    benchmark::DoNotOptimize(HeadlessOnce(secret, format, listed, authentic));
  }
}
BENCHMARK_CAPTURE(BmHeadlessRun, text_secret, std::string("text"), true)->Iterations(1);
BENCHMARK_CAPTURE(BmHeadlessRun, text_no_secret, std::string("text"), false)->Iterations(1);
BENCHMARK_CAPTURE(BmHeadlessRun, json_secret, std::string("json"), true)->Iterations(1);
BENCHMARK_CAPTURE(BmHeadlessRun, json_no_secret, std::string("json"), false)->Iterations(1);

}  // namespace
