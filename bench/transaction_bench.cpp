// What pairing requests with their answers costs on the headless path, side by
// side with the same path not pairing them, over the same traffic:
//
// - BmFeedOverhead: the feed alone (store, filter, pairing; no output), over
//   decoded packets already in memory, with a null hook.
// - BmHeadlessOverhead/<format>: the whole headless run of a capture file in
//   a process of its own, as a user's run is (bench::InFreshProcess): the
//   file read and decoded on its own thread, the feed, the formatter writing
//   to a null stream, and the summary's line of transactions. CPU time of the
//   whole process, and by thread: pairing runs on the consumer's thread
//   alone, so its cost is also taken there, over the whole run ("overhead %
//   by thread"), without the decoding thread's noise
//   (bench::SideBySideByThread).
//
// Each round runs both variants, in alternating order, and measures the CPU
// time each took; the medians over the rounds are reported, per packet, with
// the overhead of pairing in per cent. The machine is shared: CPU time moves
// less than wall time with the load, and alternating keeps drifts out of the
// ratio.
//
// - BmTracker: the tracker alone, for profiling; BmTrackerHeadless: the same
//   set as the text and JSON formats set it (nothing described or handed out).
//   The packets were all decoded beforehand, so each is cold in the cache:
//   these measure more memory latency per packet than a headless run does.
// - BmTrackerMemory/<kind>: the heap the tracker holds after a million
//   transactions, answered, or never answered (the open ones capped).
//
// The traffic is pairing_traffic.hpp's.
#include <benchmark/benchmark.h>
#ifdef VEXLON_BENCH_JEMALLOC
#include <jemalloc/jemalloc.h>
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/transaction_summary.hpp"
#include "buffer/ring_buffer.hpp"
#include "capture/pcap_file.hpp"
#include "feed/feed.hpp"
#include "headless_run.hpp"
#include "output/formatter.hpp"
#include "pairing_traffic.hpp"
#include "radius/decoder.hpp"
#include "radius/embedded.hpp"
#include "side_by_side.hpp"
#include "support/frames.hpp"
#include "support/wire.hpp"
#include "transaction/tracker.hpp"

namespace {

using namespace vexlon;
using bench::Datagram;
using bench::kServer;
using bench::kStartMicros;
using bench::ProcessCpuNanos;
using bench::SideBySide;
using testing::Bytes;
using testing::WireBuilder;

const radius::Dictionary& Dict() {
  static const auto dict = radius::LoadEmbeddedDictionaries();
  return *dict;
}

const bench::Traffic& TheTraffic() {
  static const bench::Traffic traffic(bench::kExchanges);
  return traffic;
}

util::Timestamp TimeOf(int64_t at_us) { return util::Timestamp::UTC((kStartMicros + at_us) * 1000); }

radius::PacketRef Decode(const radius::Decoder& decoder, const Datagram& d, int64_t shift_us = 0) {
  auto packet = decoder.DecodeCaptured(d.payload, *util::IPAddr::Parse(d.src), d.src_port, *util::IPAddr::Parse(d.dst),
                                       d.dst_port, TimeOf(d.at_us + shift_us));
  if (!packet) {
    std::fprintf(stderr, "traffic does not decode: %s\n", packet.error().Message().c_str());
    std::abort();
  }
  return std::move(*packet);
}

const std::vector<radius::PacketRef>& DecodedTraffic() {
  static const std::vector<radius::PacketRef> packets = [] {
    radius::Decoder decoder(Dict());
    std::vector<radius::PacketRef> out;
    for (const Datagram& d : TheTraffic().Datagrams()) out.push_back(Decode(decoder, d));
    return out;
  }();
  return packets;
}

// The traffic as a capture file of Ethernet frames, written once.
const std::string& CaptureFile() {
  static const std::string path = [] {
    return bench::WriteTempCapture("transaction-bench", bench::CaptureFrames(TheTraffic()));
  }();
  return path;
}

// As the headless run sets them: ended transactions are described and handed
// out only to the transactions format.
feed::FeedOptions HeadlessOptions(bool track, bool transactions = false) {
  feed::FeedOptions options;
  options.keep_list = false;
  options.correlate = false;
  options.aggregate = false;
  options.track = track;
  options.tracking.describe = transactions;
  options.tracking.hand_out = transactions;
  return options;
}

// The feed over the decoded traffic, as the headless run drives it; the CPU
// nanoseconds it took. The store and the feed are made and let go of outside
// the measured part.
int64_t FeedOnce(bool track) {
  const auto& packets = DecodedTraffic();
  auto ring = std::make_unique<buffer::RingBuffer>(buffer::kDefaultCapacity);
  auto feed = std::make_unique<feed::Feed>(*ring, HeadlessOptions(track));
  capture::PacketQueue queue(capture::kPacketQueueCapacity);
  const int64_t start = ProcessCpuNanos();
  for (size_t i = 0; i < packets.size();) {
    const size_t end = std::min(packets.size(), i + capture::kPacketQueueCapacity);
    for (; i < end; ++i) (void)queue.Push(packets[i], {});
    feed->ConsumeWaiting(queue);
  }
  const int64_t took = ProcessCpuNanos() - start;
  feed.reset();
  ring.reset();
  return took;
}

// A writer that takes everything and keeps nothing.

// The headless run of the capture file, in this process; the CPU nanoseconds
// of the whole process.
// show: whether the output writes what the tracker says of each packet
// (without it, what pairing alone costs).
bench::RunCpu HeadlessOnce(bool track, const std::string& format, size_t& listed, bool show = true,
                           const std::string& capture = CaptureFile()) {
  bench::NullWriter out;
  auto formatter = std::move(*output::NewFormatter(format, out));
  feed::Feed::Hooks hooks;
  hooks.on_listed = [&](const radius::Packet& packet, const feed::Listing& listing) {
    ++listed;
    return formatter->WritePacket(packet, output::PacketContext{listing.number, show ? listing.facts : nullptr});
  };
  hooks.on_completed = [&](const transaction::Transaction& tx) { return formatter->WriteTransaction(tx); };
  hooks.on_idle = [&] { return formatter->Flush(); };
  // The summary the run ends with: its third line ranks every latency.
  auto summary = [](const feed::Feed& feed) {
    if (feed.Tracker() != nullptr) benchmark::DoNotOptimize(app::TransactionSummary(*feed.Tracker()));
  };
  return bench::HeadlessRunOnce(capture, Dict(), HeadlessOptions(track, format == "transactions"), hooks, summary);
}

// A headless run in a process of its own (bench::InFreshProcess): the job is
// "<track> <show> <format> <capture file>".
bench::RunCpu HeadlessInFreshProcess(bool track, const std::string& format, size_t& listed, bool show) {
  return bench::InFreshProcess(
      std::to_string(int{track}) + " " + std::to_string(int{show}) + " " + format + " " + CaptureFile(), listed);
}
bench::RunCpu HeadlessJob(const std::string& job, size_t& listed) {
  int track = 0, show = 0;
  char format[32] = {};
  char capture[4096] = {};
  if (std::sscanf(job.c_str(), "%d %d %31s %4095s", &track, &show, format, capture) != 4) std::abort();
  return HeadlessOnce(track != 0, format, listed, show != 0, capture);
}

// Rounds of both variants in alternating order (bench::SideBySide).
constexpr int kRounds = 15;

void BmFeedOverhead(benchmark::State& state) {
  const size_t packets = DecodedTraffic().size();
  SideBySide(state, packets, kRounds, "untracked", "tracked", [](bool track) { return FeedOnce(track); });
}
BENCHMARK(BmFeedOverhead)->Iterations(1)->Unit(benchmark::kSecond);

void BmHeadlessOverhead(benchmark::State& state, const std::string& format, bool show = true) {
  const size_t packets = TheTraffic().Datagrams().size();
  (void)CaptureFile();
  bench::SideBySideByThread(state, packets, kRounds, "untracked", "tracked", [&](bool track) {
    size_t listed = 0;
    const bench::RunCpu took = HeadlessInFreshProcess(track, format, listed, show);
    if (format != "transactions" && listed != packets) {
      std::fprintf(stderr, "listed %zu of %zu packets\n", listed, packets);
      std::abort();
    }
    return took;
  });
}
BENCHMARK_CAPTURE(BmHeadlessOverhead, text, std::string("text"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BmHeadlessOverhead, json, std::string("json"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BmHeadlessOverhead, json_pairing_only, std::string("json"), false)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// One variant of the headless run at a time, for profiling: 0 untracked, 1
// tracked, 2 tracked without the transaction keys in the output (what pairing
// costs, apart from writing it).
void BmHeadless(benchmark::State& state, const std::string& format) {
  const size_t packets = TheTraffic().Datagrams().size();
  (void)CaptureFile();
  int64_t cpu = 0;
  for (auto _ : state) {
    size_t listed = 0;
    const int64_t variant = state.range(0);
    cpu += HeadlessOnce(variant != 0, format, listed, variant != 2).process;
  }
  state.counters["ns/packet"] =
      static_cast<double>(cpu) / static_cast<double>(packets) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BmHeadless, json, std::string("json"))->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmHeadless, text, std::string("text"))->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The tracker alone over the traffic, a fresh one each pass, as a run starts
// with one: set as the interface and the transactions format set it
// (BmTracker), and as the other headless formats do (BmTrackerHeadless: no
// transaction written or handed out).
void RunTracker(benchmark::State& state, const transaction::TrackerOptions& options) {
  const auto& packets = DecodedTraffic();
  std::vector<transaction::Transaction> completed;
  radius::PacketRef paired;
  for (auto _ : state) {
    state.PauseTiming();
    auto tracker = std::make_unique<transaction::Tracker>(options);
    state.ResumeTiming();
    int64_t number = 0;
    for (const radius::PacketRef& p : packets) {
      benchmark::DoNotOptimize(tracker->Add(number++, p, &paired));
      if (number % 256 == 0) {
        tracker->TakeCompleted(completed);
        completed.clear();
      }
    }
    state.PauseTiming();
    tracker.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * packets.size()));
}

void BmTracker(benchmark::State& state) { RunTracker(state, transaction::TrackerOptions{}); }
BENCHMARK(BmTracker)->Unit(benchmark::kMillisecond);

void BmTrackerHeadless(benchmark::State& state) { RunTracker(state, HeadlessOptions(true).tracking); }
BENCHMARK(BmTrackerHeadless)->Unit(benchmark::kMillisecond);

// Bytes allocated on the heap and not freed.
size_t HeapInUse() {
#ifdef VEXLON_BENCH_JEMALLOC
  uint64_t epoch = 1;
  size_t size = sizeof epoch;
  (void)mallctl("epoch", &epoch, &size, &epoch, size);
  size_t allocated = 0;
  size = sizeof allocated;
  (void)mallctl("stats.allocated", &allocated, &size, nullptr, 0);
  return allocated;
#else
  struct mallinfo2 m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// A million transactions through the tracker, as the headless run keeps it
// (every latency kept for the summary): the heap it holds at its fullest and
// at the end, past the packets themselves. answered: every request answered at
// once; unanswered: none answered, a million requests in 10 seconds, so the
// open ones reach the cap.
void BmTrackerMemory(benchmark::State& state, bool answered) {
  constexpr int kTransactions = 1000000;
  radius::Decoder decoder(Dict());
  const Bytes request = WireBuilder(1, 0)
                            .String(1, "user@example.net")
                            .IPv4(4, "10.0.0.1")
                            .String(31, "aa-bb-cc-dd-ee-ff")
                            .VendorString(14988, 8, "10M/10M")
                            .Bytes();
  for (auto _ : state) {
    const size_t before = HeapInUse();
    size_t peak = 0;
    transaction::Tracker tracker(transaction::TrackerOptions{});
    std::vector<transaction::Transaction> completed;
    int64_t number = 0;
    for (int i = 0; i < kTransactions; ++i) {
      // 5,000 NAS ports on 200 NASes, each with its own identifiers and authenticators.
      Bytes bytes = request;
      bytes[1] = static_cast<uint8_t>(i / 5000);
      for (int b = 4; b < 20; ++b) bytes[static_cast<size_t>(b)] = static_cast<uint8_t>(i >> (b % 3 * 8));
      const std::string nas = "10.1." + std::to_string(i % 200) + ".1";
      const auto port = static_cast<uint16_t>(40000 + i % 5000 / 200);
      const int64_t at_us = static_cast<int64_t>(i) * 10;  // 100,000 a second
      Datagram d{at_us, 0, nas, port, kServer, 1812, bytes};
      (void)tracker.Add(number++, Decode(decoder, d));
      if (answered) {
        Bytes answer = WireBuilder(2, bytes[1]).Authenticator(0x77).Bytes();
        Datagram a{at_us + 5, 0, kServer, 1812, nas, port, answer};
        (void)tracker.Add(number++, Decode(decoder, a));
      }
      tracker.TakeCompleted(completed);
      completed.clear();
      if (i % 10000 == 9999) {
        const size_t now = HeapInUse();
        peak = std::max(peak, now);
      }
    }
    // The packets the tracker keeps alive are counted too: an open
    // transaction holds its request, the recent datagrams theirs.
    state.counters["heap_peak_MB"] = static_cast<double>(peak - before) / 1e6;
    state.counters["heap_end_MB"] = static_cast<double>(HeapInUse() - before) / 1e6;
    state.counters["latencies_MB"] = static_cast<double>(tracker.Latencies().size() * sizeof(util::Duration)) / 1e6;
    state.counters["evicted"] = static_cast<double>(tracker.Counts().evicted);
    state.counters["answered"] = static_cast<double>(tracker.Counts().answered);
  }
}
BENCHMARK_CAPTURE(BmTrackerMemory, answered, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BmTrackerMemory, unanswered, false)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (vexlon::bench::JobMain(HeadlessJob)) return 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
