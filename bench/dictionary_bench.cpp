// Measures what start-up pays for the dictionary: loading the twenty built-in
// dictionary files into a new Dictionary (target: at most 5 ms), and, for
// scale, parsing the largest of them on its own. Also the by-name lookups the
// detail-file source and the interface use (they fold case, unlike the
// decoder's integer-keyed lookups).
#include <benchmark/benchmark.h>

#include <spanstream>

#include "radius/embedded.hpp"

namespace {

using namespace vexlon::radius;

void BmLoadEmbeddedDictionaries(benchmark::State& state) {
  size_t bytes = 0;
  for (const auto& f : EmbeddedDictionaryFiles()) bytes += f.data.size();
  for (auto _ : state) {
    auto dict = LoadEmbeddedDictionaries();
    benchmark::DoNotOptimize(dict.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BmLoadEmbeddedDictionaries)->Unit(benchmark::kMillisecond);

void BmParseLargestFile(benchmark::State& state) {
  std::string_view text;
  for (const auto& f : EmbeddedDictionaryFiles()) {
    if (f.data.size() > text.size()) text = f.data;
  }
  for (auto _ : state) {
    Dictionary dict;
    std::ispanstream in(std::span<const char>(text.data(), text.size()));
    auto st = dict.ParseReader(in);
    if (!st) state.SkipWithError(st.error().Message().c_str());
    benchmark::DoNotOptimize(&dict);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BmParseLargestFile)->Unit(benchmark::kMicrosecond);

void BmLookupByName(benchmark::State& state) {
  auto dict = LoadEmbeddedDictionaries();
  const char* names[] = {"User-Name", "acct-status-type", "Mikrotik-Rate-Limit", "CISCO-AVPAIR", "No-Such-Name"};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dict->LookupAttrByName(names[i++ % std::size(names)]));
    benchmark::DoNotOptimize(dict->LookupValueByName("Acct-Status-Type", "interim-update"));
  }
}
BENCHMARK(BmLookupByName);

}  // namespace
