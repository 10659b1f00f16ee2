// Packets per second of each output format, over the packets a NAS sends most:
// an Access-Request with 12 attributes and an Accounting-Request with 18.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench_packets.hpp"
#include "output/formatter.hpp"
#include "output/writer.hpp"
#include "radius/decoder.hpp"
#include "radius/embedded.hpp"

namespace vexlon::bench {
namespace {

// The built-in dictionaries, as a run has them.
const radius::Dictionary& BenchDictionary() {
  static const auto kDict = radius::LoadEmbeddedDictionaries();
  return *kDict;
}

// mix[0] is the Access-Request, mix[2] the Accounting-Request.
radius::PacketRef MixPacket(size_t index) {
  static const auto kMix = PacketMix();
  auto p = radius::Decoder(BenchDictionary())
               .DecodeWithAddr(kMix[index], util::IPAddr::Parse("10.0.0.1"), 40000, util::IPAddr::Parse("10.0.0.2"),
                               index == 0 ? 1812 : 1813);
  if (!p) std::abort();
  return *p;
}

// Memory that is reused once a megabyte has collected, like a pipe drained by a reader.
class MemoryWriter final : public output::Writer {
 public:
  MemoryWriter() { out_.reserve(2 << 20); }
  util::Status Write(std::string_view data) override {
    if (out_.size() > (1 << 20)) out_.clear();
    out_.append(data);
    bytes += data.size();
    return {};
  }
  size_t bytes = 0;

 private:
  std::string out_;
};

void BmFormat(benchmark::State& state, const char* format, size_t packet) {
  auto p = MixPacket(packet);
  MemoryWriter w;
  auto f = output::NewFormatter(format, w);
  if (!f) std::abort();
  for (auto _ : state) {
    if (!(*f)->WritePacket(*p)) std::abort();
  }
  if (!(*f)->Flush()) std::abort();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(w.bytes));
}

BENCHMARK_CAPTURE(BmFormat, text_access_request, "text", 0);
BENCHMARK_CAPTURE(BmFormat, text_accounting_request, "text", 2);
BENCHMARK_CAPTURE(BmFormat, json_access_request, "json", 0);
BENCHMARK_CAPTURE(BmFormat, json_accounting_request, "json", 2);
BENCHMARK_CAPTURE(BmFormat, csv_access_request, "csv", 0);
BENCHMARK_CAPTURE(BmFormat, csv_accounting_request, "csv", 2);
BENCHMARK_CAPTURE(BmFormat, detail_access_request, "detail", 0);
BENCHMARK_CAPTURE(BmFormat, detail_accounting_request, "detail", 2);

// The headless path: JSON into a buffered /dev/null, flushed every `range(0)`
// packets (1 when the queue runs empty after every packet, more in a flood).
void BmJsonToDevNull(benchmark::State& state) {
  auto access = MixPacket(0);
  auto accounting = MixPacket(2);
  int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  {
    output::FdWriter w(fd);
    auto f = output::NewJSONFormatter(w);
    const int64_t every = state.range(0);
    int64_t n = 0;
    for (auto _ : state) {
      if (!f->WritePacket(++n % 2 == 0 ? *access : *accounting)) std::abort();
      if (n % every == 0 && !f->Flush()) std::abort();
    }
    if (!f->Flush()) std::abort();
  }
  close(fd);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BmJsonToDevNull)->Arg(1)->Arg(1024);

}  // namespace
}  // namespace vexlon::bench
