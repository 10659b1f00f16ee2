// What the metrics endpoint costs: a scrape of a fleet of 1,000 NAS, each
// with its server, access and accounting transactions answered and lost (the
// endpoint promises a scrape within 10 ms at that size), and the consumer's
// share per ended transaction.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "metrics/recorder.hpp"
#include "radius/attr_type.hpp"
#include "transaction/transaction.hpp"
#include "util/ip.hpp"
#include "util/time.hpp"

namespace vexlon::metrics {
namespace {

constexpr int64_t kStart = 1700000000LL * 1000000000;

transaction::Transaction Ended(uint32_t nas, radius::PacketCode code, bool answered, int64_t latency_ns) {
  transaction::Transaction tx;
  tx.code = code;
  tx.client.address = util::IPAddr::V4(0x0a000000u + nas);
  tx.client.port = 40000;
  tx.server.address = util::IPAddr::V4(0xc0000201u + nas % 4);
  tx.server.port = code == radius::code::kAccessRequest ? 1812 : 1813;
  tx.first_seen = util::Timestamp::UTC(kStart);
  tx.last_sent = tx.first_seen;
  tx.answered_at = util::Timestamp::UTC(kStart + latency_ns);
  tx.outcome = answered ? transaction::Outcome::Answered : transaction::Outcome::Unanswered;
  return tx;
}

// Every NAS with an answered and an unanswered access and accounting
// transaction: four transaction series and two of each histogram per NAS.
void Fill(Recorder& recorder, int nas_count) {
  for (int round = 0; round < 3; ++round) {
    for (uint32_t nas = 0; nas < static_cast<uint32_t>(nas_count); ++nas) {
      for (radius::PacketCode code : {radius::code::kAccessRequest, radius::code::kAccountingRequest}) {
        recorder.OnTransaction(Ended(nas, code, true, 1000000LL * (1 + nas % 50)));
        recorder.OnTransaction(Ended(nas, code, false, 0));
      }
    }
  }
}

void BM_Scrape(benchmark::State& state) {
  Recorder recorder(RecorderOptions{1000, "pcap"});
  Fill(recorder, static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = recorder.Render(Format::Text);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Scrape)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ScrapeOpenMetrics(benchmark::State& state) {
  Recorder recorder(RecorderOptions{1000, "pcap"});
  Fill(recorder, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string text = recorder.Render(Format::OpenMetrics);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ScrapeOpenMetrics)->Arg(1000)->Unit(benchmark::kMillisecond);

// The consumer's cost of one ended transaction, its series already made.
void BM_CountTransaction(benchmark::State& state) {
  Recorder recorder(RecorderOptions{1000, "pcap"});
  Fill(recorder, 1000);
  std::vector<transaction::Transaction> txs;
  for (uint32_t nas = 0; nas < 1000; ++nas) txs.push_back(Ended(nas, radius::code::kAccessRequest, true, 3000000));
  size_t i = 0;
  for (auto _ : state) {
    recorder.OnTransaction(txs[i]);
    i = (i + 1) % txs.size();
  }
}
BENCHMARK(BM_CountTransaction);

}  // namespace
}  // namespace vexlon::metrics
