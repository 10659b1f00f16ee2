// Filter speed where users feel it: the interactive view compiles the filter
// input on every keystroke and matches every stored packet again, so one pass
// over a full store (a million decoded packets of the usual mix) is the figure.
// The Keystroke benchmarks do all of one keystroke's filtering work over a
// million packets of subscriber traffic: compile the text, match every stored
// packet and build the list of matches the interface shows.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <string>

#include "bench_packets.hpp"
#include "buffer/ring_buffer.hpp"
#include "feed/feed.hpp"
#include "filter/filter.hpp"
#include "radius/decoder.hpp"
#include "radius/embedded.hpp"
#include "side_by_side.hpp"

namespace {

using namespace vexlon;

// A full store: a million packets, far more than the caches hold, so a pass
// pays for memory as the interactive view does.
constexpr size_t kStoredPackets = 1000000;
// A store small enough to stay in cache: what matching itself costs per packet.
constexpr size_t kCachedPackets = 4096;

struct Store {
  std::unique_ptr<radius::Dictionary> dict = radius::LoadEmbeddedDictionaries();
  buffer::RingBuffer packets;

  Store(size_t count, const std::vector<std::vector<uint8_t>>& mix) : packets(count) {
    radius::Decoder decoder(*dict);
    for (size_t i = 0; i < count; ++i) {
      auto p = decoder.Decode(mix[i % mix.size()]);
      if (!p) throw std::runtime_error(p.error().Message());
      packets.Add(std::move(*p));
    }
  }
};

const Store& Stored(size_t count) {
  static const Store kFull(kStoredPackets, bench::PacketMix());
  static const Store kCached(kCachedPackets, bench::PacketMix());
  return count == kStoredPackets ? kFull : kCached;
}

// A million packets of the subscriber mix: 100,000 subscribers, fourteen
// attributes a packet (some 780 MB held, within the default byte budget).
// Not const: the interface's feed walks it (and would add to it).
Store& Subscribers() {
  static Store kStore(kStoredPackets, bench::SubscriberMix());
  return kStore;
}

// One pass over a store: the ForEach walk and a Match per packet.
void Refilter(benchmark::State& state, const std::string& expr) {
  const size_t count = static_cast<size_t>(state.range(0));
  const Store& store = Stored(count);
  auto compiled = filter::Compile(expr, store.dict.get());
  if (!compiled) {
    state.SkipWithError(compiled.error().Message().c_str());
    return;
  }
  const filter::FilterPtr f = *compiled;
  size_t matched = 0;
  for (auto _ : state) {
    matched = 0;
    store.packets.ForEach([&](size_t, const radius::PacketRef& p) {
      matched += filter::Match(f, *p) ? 1 : 0;
      return true;
    });
    benchmark::DoNotOptimize(matched);
  }
  state.counters["matched"] = static_cast<double>(matched);
  state.counters["ns_per_packet"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(kStoredPackets)->Arg(kCachedPackets)->Unit(benchmark::kMillisecond)->MinTime(2);
}

// The walk alone, with no filter: what every pass pays before matching.
BENCHMARK_CAPTURE(Refilter, NoFilter, std::string(""))->Apply(Sizes);
BENCHMARK_CAPTURE(Refilter, ContainsAndType,
                  std::string("User-Name contains \"guest\" AND packet.type == Access-Reject"))
    ->Apply(Sizes);
BENCHMARK_CAPTURE(Refilter, InNetwork, std::string("NAS-IP-Address in 10.0.0.0/8"))->Apply(Sizes);
BENCHMARK_CAPTURE(Refilter, RegexPrefix, std::string("User-Name =~ /^gu/"))->Apply(Sizes);
// Worst cases: a regex without a literal start, a case-insensitive search read
// for every packet, and a name that is never found (every attribute scanned).
BENCHMARK_CAPTURE(Refilter, RegexSearch, std::string("User-Name =~ /[0-9]@example/"))->Apply(Sizes);
BENCHMARK_CAPTURE(Refilter, Contains, std::string("User-Name contains \"EXAMPLE\""))->Apply(Sizes);
BENCHMARK_CAPTURE(Refilter, AbsentAttribute, std::string("Acct-Delay-Time == 3"))->Apply(Sizes);

// A 100-character expression with a comparison of each kind but a regex.
const std::string kHundredChars =
    "User-Name contains \"guest\" AND NOT packet.type == Access-Reject OR NAS-IP-Address in 10.0.0.0/8 OR x";

void BmCompile(benchmark::State& state, const std::string& expr) {
  const auto* dict = Stored(kCachedPackets).dict.get();
  for (auto _ : state) {
    auto f = filter::Compile(expr, dict);
    benchmark::DoNotOptimize(f);
  }
  state.counters["chars"] = static_cast<double>(expr.size());
}
BENCHMARK_CAPTURE(BmCompile, HundredChars, kHundredChars)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BmCompile, HundredCharsWithRegex,
                  std::string("User-Name =~ /^(guest|visitor)-[0-9]+@example\\.net$/ AND NAS-IP-Address in 10.0.0.0/8 "
                              "OR Acct-Session-Time > 3600"))
    ->Unit(benchmark::kMicrosecond);

// One keystroke's filtering over a full store: the text compiled, every packet
// matched, the matches listed in order. The list of the iteration before is
// let go untimed: the interface drops an old list off its thread.
void Keystroke(benchmark::State& state, const std::string& expr) {
  const Store& store = Subscribers();
  std::deque<radius::PacketRef> list;
  for (auto _ : state) {
    state.PauseTiming();
    list = {};
    state.ResumeTiming();
    auto compiled = filter::Compile(expr, store.dict.get());
    if (!compiled) {
      state.SkipWithError(compiled.error().Message().c_str());
      return;
    }
    const filter::Filter* f = compiled->get();
    store.packets.ForEachBetween(
        0, INT64_MAX,
        [&](int64_t, const radius::PacketRef& p) {
          if (filter::Match(f, *p)) list.push_back(p);
          return true;
        },
        [f](const radius::Packet& p) { f->Prefetch(p); });
    benchmark::DoNotOptimize(list);
  }
  state.counters["stored"] = static_cast<double>(store.packets.Len());
  state.counters["stored_MB"] = static_cast<double>(store.packets.Bytes()) / 1e6;
  state.counters["listed"] = static_cast<double>(list.size());
}

void Full(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2); }

// A fixed number of keystrokes: each is preceded, untimed, by a walk that
// may take far longer than the keystroke itself.
void Keystrokes(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20); }

// One keystroke as the interface's feed does it, from the filter the text had
// before the key (its list in place) to the new list swapped in: the text
// compiled, the store walked on the feed's worker and its helpers, the
// matches listed. Wall time, as the user waits it.
void FeedKeystroke(benchmark::State& state, const std::string& before, const std::string& expr) {
  Store& store = Subscribers();
  feed::FeedOptions options;
  options.track = false;
  options.correlate = false;
  options.aggregate = false;
  feed::Feed feed(store.packets, options);
  auto compile = [&](const std::string& text) -> filter::FilterPtr {
    auto compiled = filter::Compile(text, store.dict.get());
    if (!compiled) throw std::runtime_error(compiled.error().Message());
    return *compiled;
  };
  int64_t cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    feed.SetFilter(compile(before));
    feed.WaitForList();
    state.ResumeTiming();
    const int64_t start = bench::ProcessCpuNanos();
    feed.SetFilter(compile(expr));
    feed.WaitForList();
    cpu += bench::ProcessCpuNanos() - start;
  }
  state.counters["listed"] = static_cast<double>(feed.Status().listed);
  // The processor time of all threads, which moves less with the load on a
  // shared machine than the wall time does.
  state.counters["cpu_ms"] = static_cast<double>(cpu) / 1e6 / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(FeedKeystroke, ContainsOne, std::string("User-Name contains user-12345.is"),
                  std::string("User-Name contains user-12345.isp"))
    ->Apply(Keystrokes);
BENCHMARK_CAPTURE(FeedKeystroke, ContainsTenth, std::string("User-Name contains user-"),
                  std::string("User-Name contains user-1"))
    ->Apply(Keystrokes);
// Erasing: the list grows back to every packet.
BENCHMARK_CAPTURE(FeedKeystroke, ContainsAll, std::string("User-Name contains us"), std::string("User-Name contains u"))
    ->Apply(Keystrokes);
// The first letter of a name: one no packet has.
BENCHMARK_CAPTURE(FeedKeystroke, FirstLetter, std::string(""), std::string("U"))->Apply(Keystrokes);
BENCHMARK_CAPTURE(FeedKeystroke, Regex, std::string("User-Name"), std::string("User-Name =~ /user-1[2-5]34[0-9]/"))
    ->Apply(Keystrokes);

// The filters the typing benchmark (bench/typing_loss.sh) types, at their
// last character, and their neighbours: a substring narrowing to one
// subscriber and to a tenth of them, exact matches on a string and an
// address, a regular expression, and a bare name every packet carries.
BENCHMARK_CAPTURE(Keystroke, ContainsOne, std::string("User-Name contains user-12345.isp"))->Apply(Full);
BENCHMARK_CAPTURE(Keystroke, ContainsTenth, std::string("User-Name contains user-1"))->Apply(Full);
BENCHMARK_CAPTURE(Keystroke, EqualsName, std::string("User-Name == \"user-12345.isp\""))->Apply(Full);
BENCHMARK_CAPTURE(Keystroke, EqualsAddress, std::string("NAS-IP-Address == 10.0.0.3"))->Apply(Full);
BENCHMARK_CAPTURE(Keystroke, Regex, std::string("User-Name =~ /user-1[2-5]34[0-9]/"))->Apply(Full);
BENCHMARK_CAPTURE(Keystroke, EveryPacket, std::string("User-Name"))->Apply(Full);

}  // namespace
