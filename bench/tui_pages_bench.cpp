// The interactive pages on the interface thread: the sessions page refreshed
// and drawn with 100,000 sessions (the correlator's limit), the statistics page
// rebuilt from a full snapshot, and an export of a million listed packets to a
// file in JSON lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_packets.hpp"
#include "radius/decoder.hpp"
#include "radius/embedded.hpp"
#include "session/correlator.hpp"
#include "tui/export_view.hpp"
#include "tui/session_view.hpp"
#include "tui/stats_view.hpp"
#include "ui/canvas.hpp"

namespace {

using namespace vexlon;

constexpr int kWidth = 200;
constexpr int kHeight = 60;

const std::vector<radius::PacketRef>& MixPackets() {
  static const std::vector<radius::PacketRef> packets = [] {
    auto dict = radius::LoadEmbeddedDictionaries();
    radius::Decoder decoder(*dict);
    std::vector<radius::PacketRef> out;
    for (const auto& wire : bench::PacketMix()) {
      auto p =
          decoder.DecodeWithAddr(wire, util::IPAddr::Parse("10.0.0.1"), 40000, util::IPAddr::Parse("10.0.0.2"), 1812);
      if (p) out.push_back(std::move(*p));
    }
    // The decoded packets keep names from the dictionary, which must outlive them.
    static auto keep = std::move(dict);
    return out;
  }();
  return packets;
}

// n sessions as the correlator keeps them, oldest first, each with the packets
// of one user's exchange.
std::shared_ptr<const session::SessionList> Sessions(int n, int generation) {
  const auto& pool = MixPackets();
  auto list = std::make_shared<session::SessionList>();
  list->reserve(static_cast<size_t>(n));
  const auto start = util::Timestamp::Now();
  for (int i = 0; i < n; ++i) {
    session::Session s;
    s.UserName = "user" + std::to_string(i) + "-" + std::to_string(generation) + "@example.net";
    s.AcctSessionID = "sess-" + std::to_string(generation) + "-" + std::to_string(i);
    s.NASIPAddress = util::IPAddr::Parse("10.0." + std::to_string(i % 64) + ".1");
    s.FramedIP = util::IPAddr::Parse("100.64." + std::to_string(i % 250) + ".1");
    s.State = static_cast<session::State>(i % 4);
    s.StartTime = start;
    s.InputOctets = static_cast<uint64_t>(i) * 1000;
    s.OutputOctets = static_cast<uint64_t>(i) * 5000;
    for (size_t k = 0; k < 6; ++k) s.Packets.push_back(pool[(static_cast<size_t>(i) * 4 + k) % pool.size()]);
    list->push_back(std::make_shared<const session::Session>(std::move(s)));
  }
  return list;
}

// Twice a second the page gets the correlator's list; unchanged, it is the same
// list object. Each iteration is one refresh and one full-screen draw.
void BmSessionsPageUnchanged(benchmark::State& state) {
  auto view = tui::SessionView::NewSessionView([](const std::string&) {});
  const auto list = Sessions(100000, 0);
  ui::Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    view->Update(list);
    view->Primitive()->Draw(ui::Region(canvas, ui::Rect{0, 0, kWidth, kHeight}));
    benchmark::ClobberMemory();
  }
  state.counters["sessions"] = static_cast<double>(list->size());
}
BENCHMARK(BmSessionsPageUnchanged)->Unit(benchmark::kMicrosecond);

// Every refresh brings a new list (packets changed sessions since the last one).
void BmSessionsPageChanged(benchmark::State& state) {
  auto view = tui::SessionView::NewSessionView([](const std::string&) {});
  const std::shared_ptr<const session::SessionList> lists[] = {Sessions(100000, 0), Sessions(100000, 1)};
  ui::Canvas canvas(kWidth, kHeight);
  size_t i = 0;
  for (auto _ : state) {
    view->Update(lists[i++ % 2]);
    view->Primitive()->Draw(ui::Region(canvas, ui::Rect{0, 0, kWidth, kHeight}));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BmSessionsPageChanged)->Unit(benchmark::kMicrosecond);

stats::Snapshot FullSnapshot() {
  stats::Snapshot s;
  s.Uptime = std::chrono::hours(30) + std::chrono::milliseconds(1234);
  s.TotalPackets = 123456789;
  s.Rate = 98765.4;
  constexpr radius::PacketCode kCodes[] = {1, 2, 3, 4, 5, 11, 12, 13, 40, 41, 42, 43, 44, 45};
  for (const radius::PacketCode c : kCodes) {
    s.PacketTypes.push_back({c, radius::PacketCodeString(c), 1000000u - c});
  }
  s.AuthAccepts = 40000000;
  s.AuthRejects = 1234567;
  s.AuthChallenges = 89;
  for (int i = 0; i < 10; ++i) s.TopNAS.push_back({"10.0." + std::to_string(i) + ".1", 1000000u - uint64_t(i)});
  for (int i = 0; i < 10; ++i) {
    s.TopRejectReasons.push_back(
        {"Authentication failed [reason " + std::to_string(i) + "] for a rather long cause", 1000u});
  }
  s.ActiveSessions = 54321;
  for (int i = 0; i < 15; ++i) s.RejectTrend.push_back({util::Timestamp::Now(), uint64_t(i) * 997});
  return s;
}

void BmStatsPageUpdate(benchmark::State& state) {
  auto view = tui::StatsView::NewStatsView();
  const auto snapshot = FullSnapshot();
  for (auto _ : state) {
    view->Update(snapshot);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BmStatsPageUpdate)->Unit(benchmark::kMicrosecond);

// The same with the page drawn, as when it is in front.
void BmStatsPageUpdateAndDraw(benchmark::State& state) {
  auto view = tui::StatsView::NewStatsView();
  const auto snapshot = FullSnapshot();
  ui::Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    view->Update(snapshot);
    view->Primitive()->Draw(ui::Region(canvas, ui::Rect{0, 0, kWidth, kHeight}));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BmStatsPageUpdateAndDraw)->Unit(benchmark::kMicrosecond);

// The Export button with a million listed packets (the realistic mix): the copy
// of the list, formatting, writing and closing the file.
void BmExportMillionJSONLines(benchmark::State& state) {
  const auto& pool = MixPackets();
  std::vector<radius::PacketRef> listed;
  listed.reserve(1000000);
  for (size_t i = 0; i < 1000000; ++i) listed.push_back(pool[i % pool.size()]);
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path base = std::filesystem::path(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") /
                                     ("vexlon-export-bench-" + std::to_string(getpid()));
  std::string message;
  auto view = tui::ExportView::NewExportView([&listed] { return listed; }, [] {},
                                             [&message](const std::string& m) { message = m; });
  view->Form()->InputFieldNamed("Path")->SetText(base.string());
  uintmax_t bytes = 0;
  for (auto _ : state) {
    view->DoExport();
    state.PauseTiming();
    if (message.find("Exported 1000000 packets") == std::string::npos) state.SkipWithError(message.c_str());
    bytes = std::filesystem::file_size(base.string() + ".json");
    std::filesystem::remove(base.string() + ".json");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BmExportMillionJSONLines)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
