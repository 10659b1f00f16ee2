// Statistics aggregator: packets per second through Add, and the cost of the
// snapshot the dashboard takes twice a second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "stats/aggregator.hpp"
#include "support/radius_message.hpp"

namespace {

using namespace vexlon;
namespace code = radius::code;
using testing::Message;

// Requests, answers (one reject in five, with a reason), accounting and its
// responses, from nasCount NASes.
std::vector<radius::PacketRef> Mix(int nas_count, int packets) {
  std::vector<radius::PacketRef> out;
  out.reserve(static_cast<size_t>(packets));
  for (int i = 0; i < packets; ++i) {
    const int nas = i % nas_count;
    const std::string nas_ip = "10." + std::to_string(nas / 250) + "." + std::to_string(nas % 250) + ".1";
    const std::string user = "user" + std::to_string(i % 5000) + "@example.net";
    // A six-packet cycle: 0 is a request, 1 its answer, 2 and 4 accounting requests, 3 and 5 their
    // responses.
    switch (i % 6) {
      case 0:
        out.push_back(
            Message(code::kAccessRequest).User(user).NAS(nas_ip).Calling("aa-bb").U32(5, 1).From(nas_ip).Build());
        break;
      case 1:
        // Only answers with i ≡ 25 mod 30 are rejects, one answer in five; with 37 prime to 30,
        // every reason appears, e.g. i=25 gives reason 25 and i=55 gives reason 18.
        if (i % 5 == 0) {
          out.push_back(Message(code::kAccessReject)
                            .User(user)
                            .Reply("reason " + std::to_string(i % 37))
                            .From("192.0.2.10")
                            .To(nas_ip)
                            .Build());
        } else {
          out.push_back(
              Message(code::kAccessAccept).User(user).Framed("100.64.0.1").From("192.0.2.10").To(nas_ip).Build());
        }
        break;
      case 2:
      case 4:
        out.push_back(Message(code::kAccountingRequest)
                          .User(user)
                          .NAS(nas_ip)
                          .SessionId("s" + std::to_string(i))
                          .Status(testing::kInterimUpdate)
                          .InOctets(1000)
                          .OutOctets(2000)
                          .From(nas_ip)
                          .Build());
        break;
      default:
        out.push_back(Message(code::kAccountingResponse).From("192.0.2.10").To(nas_ip).Build());
        break;
    }
  }
  return out;
}

void BmAggregatorAdd(benchmark::State& state) {
  // state.range(0) is the NAS count given by Arg, 10 or 1000; the 60000 packets are built before
  // timing, so only Add is measured.
  const auto packets = Mix(static_cast<int>(state.range(0)), 60000);
  stats::Aggregator a;
  size_t i = 0;
  for (auto _ : state) {
    // Each iteration adds one packet, cycling through the same mix, so items processed equal
    // iterations and the reported rate is packets per second.
    a.Add(*packets[i]);
    if (++i == packets.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BmAggregatorAdd)->Arg(10)->Arg(1000);

// The dashboard's snapshot with 1000 distinct NASes, 37 reject reasons and a full
// 15 minutes of one-second buckets.
void BmSnapshot1000Nas(benchmark::State& state) {
  stats::Aggregator a;
  const auto packets = Mix(1000, 60000);
  const int64_t now = util::Timestamp::Now().UnixSeconds();
  for (size_t i = 0; i < packets.size(); ++i) {
    // Spread over the last 15 minutes, oldest first.
    const int64_t at = now - 899 + static_cast<int64_t>(i * 900 / packets.size());
    a.Add(*testing::Restamp(*packets[i], util::Timestamp::FromUnixLocal(at)));
  }
  size_t nas = 0, buckets = 0;
  for (auto _ : state) {
    stats::Snapshot s = a.Snapshot(100000);
    // Sizes come from the last snapshot so the counters show how much each snapshot carried.
    nas = s.TopNAS.size();
    buckets = s.RejectTrend.size();
    benchmark::DoNotOptimize(s);
  }
  state.counters["top_nas"] = static_cast<double>(nas);
  state.counters["trend_buckets"] = static_cast<double>(buckets);
}
BENCHMARK(BmSnapshot1000Nas)->Unit(benchmark::kMicrosecond);

}  // namespace
