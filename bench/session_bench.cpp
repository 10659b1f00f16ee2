// Session correlator: packets per second through Add for a realistic mix, the cost
// of the sessions list the interface copies twice a second, and the memory a
// retained session takes besides its packets.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <chrono>
#include <string>
#include <vector>

#include "session/correlator.hpp"
#include "support/radius_message.hpp"

namespace {

using namespace vexlon;
namespace code = radius::code;
using testing::kInterimUpdate;
using testing::kStart;
using testing::kStop;
using testing::Message;

// What a NAS and its server exchange for one user: the request and its answer
// (one in five rejected), then for accepted users Start, two Interim-Updates and
// Stop, each accounting request followed by its response. Users and session ids
// are unique per generation, as on a real network.
std::vector<radius::PacketRef> UserTraffic(int u, int generation) {
  const std::string user = "user" + std::to_string(u) + "-" + std::to_string(generation) + "@example.net";
  const std::string nas = "10.0." + std::to_string(u % 64) + ".1";
  const std::string id = "sess-" + std::to_string(generation) + "-" + std::to_string(u);
  // A NAS numbers its outstanding requests: consecutive users of one NAS get
  // consecutive identifiers.
  const auto ident = static_cast<uint8_t>(u / 64);
  std::vector<radius::PacketRef> out;
  out.push_back(Message(code::kAccessRequest, ident)
                    .User(user)
                    .NAS(nas)
                    .Calling("aa-bb-cc-dd-ee-" + std::to_string(u % 100))
                    .U32(5, static_cast<uint32_t>(u))
                    .U32(6, 2)
                    .Str(32, "nas-" + std::to_string(u % 64))
                    .From(nas)
                    .To("192.0.2.10")
                    .Build());
  const bool reject = u % 5 == 0;
  out.push_back(Message(reject ? code::kAccessReject : code::kAccessAccept, ident)
                    .User(user)
                    .Reply(reject ? "Authentication failed" : "Welcome")
                    .Framed("100.64." + std::to_string(u % 250) + ".1")
                    .U32(27, 3600)
                    .From("192.0.2.10")
                    .To(nas)
                    .Build());
  if (reject) return out;
  const uint32_t statuses[] = {kStart, kInterimUpdate, kInterimUpdate, kStop};
  for (uint32_t i = 0; i < 4; ++i) {
    const auto acct_ident = static_cast<uint8_t>(ident + i + 1);
    Message acct(code::kAccountingRequest, acct_ident);
    acct.User(user).NAS(nas).SessionId(id).Status(statuses[i]).Framed("100.64." + std::to_string(u % 250) + ".1");
    acct.U32(5, static_cast<uint32_t>(u)).InOctets(i * 1000).OutOctets(i * 5000).SessionTime(i * 600);
    if (statuses[i] == kStop) acct.Cause(1);
    out.push_back(acct.From(nas).To("192.0.2.10").Build());
    out.push_back(Message(code::kAccountingResponse, acct_ident).From("192.0.2.10").To(nas).Build());
  }
  return out;
}

constexpr int kUsersPerChunk = 5000;
constexpr int kWindow = 500;  // users whose exchanges overlap

// One generation of traffic: kUsersPerChunk users whose sessions overlap, a
// window of users advancing a packet at a time each.
std::vector<radius::PacketRef> Chunk(int generation) {
  std::vector<std::vector<radius::PacketRef>> per(kUsersPerChunk);
  for (int u = 0; u < kUsersPerChunk; ++u) per[static_cast<size_t>(u)] = UserTraffic(u, generation);
  std::vector<radius::PacketRef> out;
  for (int base = 0; base < kUsersPerChunk; base += kWindow) {
    for (size_t step = 0;; ++step) {
      bool any = false;
      for (int u = base; u < std::min(base + kWindow, kUsersPerChunk); ++u) {
        const auto& p = per[static_cast<size_t>(u)];
        if (step < p.size()) {
          out.push_back(p[step]);
          any = true;
        }
      }
      if (!any) break;
    }
  }
  return out;
}

// Feeds generations until the correlator holds its limit of sessions.
int Fill(session::Correlator& c) {
  int generation = 0;
  while (c.Len() < c.MaxSessions()) {
    for (const auto& p : Chunk(generation)) c.Add(p);
    ++generation;
  }
  return generation;
}

// CPU time of this thread: the machine is shared, so wall time says little.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Add with the program's limit of 100000 sessions reached, so every new session
// evicts the oldest. Each iteration is one generation of fresh traffic.
void AddLoop(benchmark::State& state, int64_t list_every) {
  session::Correlator c(session::kDefaultMaxSessions);
  int generation = Fill(c);
  int64_t added = 0, n = 0;
  std::shared_ptr<const session::SessionList> held;
  for (auto _ : state) {
    const auto chunk = Chunk(generation++);
    const double t0 = ThreadSeconds();
    for (const auto& p : chunk) {
      benchmark::DoNotOptimize(c.Add(p));
      if (list_every > 0 && ++n % list_every == 0) held = c.Sessions();
    }
    state.SetIterationTime(ThreadSeconds() - t0);
    added += static_cast<int64_t>(chunk.size());
  }
  state.SetItemsProcessed(added);
  state.counters["sessions"] = static_cast<double>(c.Len());
}

void BmCorrelatorAdd(benchmark::State& state) { AddLoop(state, 0); }
BENCHMARK(BmCorrelatorAdd)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The same while a reader takes the sessions list every 50000 packets (twenty times
// a second at 1M packets/s, ten times what the interface asks): a list makes the
// next change to each session copy it first.
void BmCorrelatorAddWhileListed(benchmark::State& state) { AddLoop(state, 50000); }
BENCHMARK(BmCorrelatorAddWhileListed)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

session::Correlator& Full() {
  static session::Correlator c(session::kDefaultMaxSessions);
  static int generations = Fill(c);
  benchmark::DoNotOptimize(generations);
  return c;
}

// The interface asks again while nothing changed.
void BmSessions100kUnchanged(benchmark::State& state) {
  auto& c = Full();
  for (auto _ : state) benchmark::DoNotOptimize(c.Sessions());
  state.counters["sessions"] = static_cast<double>(c.Sessions()->size());
}
BENCHMARK(BmSessions100kUnchanged);

// A packet arrived since the last list; the list before is still held, as the
// sessions page holds it until the next refresh.
void BmSessions100kChanged(benchmark::State& state) {
  auto& c = Full();
  const auto traffic = Chunk(-1);
  size_t i = 0;
  auto held = c.Sessions();
  for (auto _ : state) {
    state.PauseTiming();
    c.Add(traffic[i++ % traffic.size()]);
    state.ResumeTiming();
    auto list = c.Sessions();
    benchmark::DoNotOptimize(list);
    state.PauseTiming();
    held = std::move(list);  // releasing the old list is the caller's cost, not the lock holder's
    state.ResumeTiming();
  }
  state.counters["sessions"] = static_cast<double>(held->size());
}
BENCHMARK(BmSessions100kChanged)->Unit(benchmark::kMillisecond);

// For comparison: copying every session into a list of values, packet
// references included.
void BmDeepCopy100kSessions(benchmark::State& state) {
  auto list = Full().Sessions();
  for (auto _ : state) {
    std::vector<session::Session> copy;
    copy.reserve(list->size());
    for (const auto& s : *list) copy.push_back(*s);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BmDeepCopy100kSessions)->Unit(benchmark::kMillisecond);

// Heap bytes per retained session besides the packets: the packets are made and
// held first, then the correlator's growth is measured.
void BmMemoryPerSession(benchmark::State& state) {
  std::vector<radius::PacketRef> traffic;
  for (int g = 0; g < 10; ++g) {
    auto chunk = Chunk(1000 + g);
    traffic.insert(traffic.end(), chunk.begin(), chunk.end());
  }
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    size_t sessions = 0, packets = 0;
    {
      session::Correlator c(session::kDefaultMaxSessions);
      for (const auto& p : traffic) c.Add(p);
      const size_t after = mallinfo2().uordblks;
      auto list = c.Sessions();
      sessions = list->size();
      for (const auto& s : *list) packets += s->Packets.size();
      state.counters["bytes_per_session"] = static_cast<double>(after - before) / static_cast<double>(sessions);
    }
    state.counters["sessions"] = static_cast<double>(sessions);
    state.counters["packets_per_session"] = static_cast<double>(packets) / static_cast<double>(sessions);
    state.ResumeTiming();
  }
}
BENCHMARK(BmMemoryPerSession)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
