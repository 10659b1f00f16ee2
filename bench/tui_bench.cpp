// The interface with a full store: what a keystroke in the filter input costs
// (compile, re-filter a million stored packets, redraw a 200x50 screen), and
// the memory of a million packets stored and listed with 100,000 sessions
// correlated.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "buffer/ring_buffer.hpp"
#include "radius/decoder.hpp"
#include "radius/embedded.hpp"
#include "support/wire.hpp"
#include "tui/app.hpp"
#include "ui/memory_screen.hpp"

namespace {

using namespace vexlon;

constexpr size_t kStoredPackets = 1000000;
constexpr int kSessions = 100000;

long RssKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

// A session's life on the wire: request, accept, accounting start, then interim
// updates; ten packets per session, 100,000 sessions.
std::vector<uint8_t> Datagram(size_t i) {
  const int session = static_cast<int>(i / 10) % kSessions;
  const std::string user = (session % 10 == 0 ? "guest" : "user") + std::to_string(session) + "@example.net";
  const std::string nas = "10." + std::to_string(session % 200) + ".0.1";
  const std::string sid = "S" + std::to_string(session);
  const auto id = static_cast<uint8_t>(i);
  switch (i % 10) {
    case 0:
      return testing::WireBuilder(1, id).String(1, user).IPv4(4, nas).U32(5, 7).String(31, "00-11-22-33-44-55").Bytes();
    case 1:
      return testing::WireBuilder(2, id).String(1, user).U32(27, 3600).Bytes();
    case 2:
      return testing::WireBuilder(4, id)
          .String(1, user)
          .IPv4(4, nas)
          .U32(40, 1)
          .String(44, sid)
          .IPv4(8, "100.64.0.9")
          .Bytes();
    default:
      return testing::WireBuilder(4, id)
          .String(1, user)
          .IPv4(4, nas)
          .U32(40, 3)
          .String(44, sid)
          .U32(42, 1000)
          .U32(43, 2000)
          .U32(46, 60)
          .Bytes();
  }
}

struct Interface {
  std::unique_ptr<radius::Dictionary> dict = radius::LoadEmbeddedDictionaries();
  buffer::RingBuffer ring{kStoredPackets};
  capture::PacketQueue queue{capture::kPacketQueueCapacity};
  std::stop_source run;
  std::unique_ptr<tui::App> app;
  long rss_before_kib = 0;
  long rss_after_kib = 0;

  Interface() {
    rss_before_kib = RssKiB();
    tui::AppOptions options;
    options.screen = std::make_unique<ui::MemoryScreen>(200, 50);
    options.presets = std::vector<config::PresetEntry>{};
    auto made = tui::New(run.get_token(), ring, queue, *dict, "UDP mirror :1813", "", std::move(options));
    if (!made) throw std::runtime_error(made.error().Message());
    app = std::move(*made);
    radius::Decoder decoder(*dict);
    for (size_t i = 0; i < kStoredPackets; ++i) {
      auto p = decoder.Decode(Datagram(i));
      if (!p) throw std::runtime_error(p.error().Message());
      queue.Push(std::move(*p), {});
      if (queue.Size() == queue.Capacity()) app->ConsumeWaiting();
    }
    app->ConsumeWaiting();
    rss_after_kib = RssKiB();
  }

  void Draw() {
    ui::Canvas canvas(200, 50);
    app->Application().Root()->Draw(ui::Region(canvas, ui::Rect{0, 0, 200, 50}));
    benchmark::DoNotOptimize(canvas);
  }
};

Interface& Shared() {
  static Interface kInterface;
  return kInterface;
}

// One keystroke that leaves a valid filter: compile, re-filter the whole store
// (on the feed's worker), redraw the narrowed list. Alternates between two
// texts so every iteration really re-filters.
void Keystroke(benchmark::State& state, const std::string& a, const std::string& b) {
  Interface& ui = Shared();
  bool flip = false;
  for (auto _ : state) {
    ui.app->FilterInput()->SetText(flip ? a : b);
    ui.app->LiveFeed().WaitForList();
    ui.Draw();
    flip = !flip;
  }
  state.counters["listed"] = static_cast<double>(ui.app->LiveFeed().Status().listed);
  state.counters["sessions"] = static_cast<double>(ui.app->Correlator().Len());
  state.counters["rss_MB"] = static_cast<double>(ui.rss_after_kib) / 1024.0;
  state.counters["growth_MB"] = static_cast<double>(ui.rss_after_kib - ui.rss_before_kib) / 1024.0;
}

void BM_KeystrokeContains(benchmark::State& state) {
  Keystroke(state, "User-Name contains \"guest\"", "User-Name contains \"guest1\"");
}
void BM_KeystrokeAllPackets(benchmark::State& state) { Keystroke(state, "", "NAS-IP-Address in 10.0.0.0/8"); }
void BM_KeystrokeRegex(benchmark::State& state) { Keystroke(state, "User-Name =~ /^gu/", "User-Name =~ /^us/"); }

// A keystroke that leaves an invalid text: compile fails, nothing is re-filtered.
void BM_KeystrokeInvalid(benchmark::State& state) {
  Interface& ui = Shared();
  ui.app->FilterInput()->SetText("User-Name contains \"guest\"");
  ui.app->LiveFeed().WaitForList();
  bool flip = false;
  for (auto _ : state) {
    ui.app->FilterInput()->SetText(flip ? "User-Name contains" : "User-Name contains \"guest\" AND");
    ui.Draw();
    flip = !flip;
  }
}

BENCHMARK(BM_KeystrokeContains)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeystrokeAllPackets)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeystrokeRegex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeystrokeInvalid)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
