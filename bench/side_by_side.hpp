#pragma once
// Two variants of the same work, run in alternating order round after round,
// each timed in CPU time of the whole process; the medians per packet and the
// overhead of the second are reported. The machine is shared: CPU time moves
// less than wall time with the load, and alternating keeps drifts out of the
// ratio.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vexlon::bench {

inline int64_t CpuNanos(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}
inline int64_t ProcessCpuNanos() { return CpuNanos(CLOCK_PROCESS_CPUTIME_ID); }
inline int64_t ThreadCpuNanos() { return CpuNanos(CLOCK_THREAD_CPUTIME_ID); }

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Where the median of the population the values were drawn from lies, 19
// times in 20, whatever their distribution: between the order statistics a
// binomial count of values below it puts there (its normal approximation,
// sound from a few dozen values). On a shared machine one round's overhead
// moves by tens of points, so a median is reported with how far it may be off.
inline std::pair<double, double> MedianInterval95(std::vector<double> v) {
  if (v.empty()) return {0, 0};
  std::sort(v.begin(), v.end());
  const double n = static_cast<double>(v.size());
  const double half_width = 0.98 * std::sqrt(n);  // 1.96 standard deviations of a count with p = 1/2
  const auto low = static_cast<size_t>(std::max(0.0, std::floor(n / 2 - half_width)));
  const auto high = static_cast<size_t>(std::min(n - 1, std::ceil(n / 2 + half_width)));
  return {v[low], v[high]};
}

inline void ReportMedian(benchmark::State& state, const std::string& name, const std::vector<double>& values) {
  state.counters[name] = Median(values);
  const auto [low, high] = MedianInterval95(values);
  state.counters[name + " ci95 low"] = low;
  state.counters[name + " ci95 high"] = high;
}

// once(with) runs one variant and returns the CPU nanoseconds it took.
// Counters: "ns/packet <off>", "ns/packet <on>", "overhead %" (the median of
// the rounds' own) with where that median may lie ("ci95 low", "ci95 high"),
// its least and most, "overhead % of medians" (between the median CPU per
// packet of each: the rounds' own overheads are skewed by a busy moment in
// either run, and the two medians may differ by several points) and
// "overhead % of fastest" (between the least disturbed run of each).
// BENCH_ROUNDS in the environment overrides rounds: more rounds narrow the
// medians on a busy machine.
template <class Once>
void SideBySide(benchmark::State& state, size_t packets, int rounds, const std::string& off, const std::string& on,
                Once once) {
  if (const char* env = std::getenv("BENCH_ROUNDS"); env != nullptr && std::atoi(env) > 0) rounds = std::atoi(env);
  for (auto _ : state) {
    std::vector<double> off_ns, on_ns, overhead;
    for (int round = 0; round < rounds; ++round) {
      double without = 0, with = 0;
      if (round % 2 == 0) {
        without = static_cast<double>(once(false));
        with = static_cast<double>(once(true));
      } else {
        with = static_cast<double>(once(true));
        without = static_cast<double>(once(false));
      }
      off_ns.push_back(without / static_cast<double>(packets));
      on_ns.push_back(with / static_cast<double>(packets));
      overhead.push_back(100.0 * (with - without) / without);
    }
    const double median_off = Median(off_ns);
    const double median_on = Median(on_ns);
    state.counters["ns/packet " + off] = median_off;
    state.counters["ns/packet " + on] = median_on;
    state.counters["overhead % of medians"] = 100.0 * (median_on - median_off) / median_off;
    ReportMedian(state, "overhead %", overhead);
    state.counters["overhead % min"] = *std::min_element(overhead.begin(), overhead.end());
    state.counters["overhead % max"] = *std::max_element(overhead.begin(), overhead.end());
    const double fastest_off = *std::min_element(off_ns.begin(), off_ns.end());
    const double fastest_on = *std::min_element(on_ns.begin(), on_ns.end());
    state.counters["overhead % of fastest"] = 100.0 * (fastest_on - fastest_off) / fastest_off;
  }
  state.counters["packets"] = static_cast<double>(packets);
}

// The CPU time of one run on two threads: of the whole process, and of each
// thread, the one that reads and decodes and the consumer.
struct RunCpu {
  int64_t process = 0;
  int64_t decoder = 0;
  int64_t consumer = 0;
};

// SideBySide for a run whose second variant adds work to the consumer's thread
// only (once returns RunCpu). Counters besides SideBySide's: "overhead % by
// thread", per round the consumer's extra time over the whole run without it,
// the decoding thread's time taken as its median over every run; and that
// thread's medians per variant, which show it does the same work in both.
// On a shared machine the decoding thread's time moves by a third from run to
// run, and in a round's ratio of process times that noise weighs as much as
// what is measured; by thread, the difference is taken where the work is.
template <class Once>
void SideBySideByThread(benchmark::State& state, size_t packets, int rounds, const std::string& off,
                        const std::string& on, Once once) {
  std::vector<RunCpu> without, with;
  SideBySide(state, packets, rounds, off, on, [&](bool second) {
    const RunCpu cpu = once(second);
    (second ? with : without).push_back(cpu);
    return cpu.process;
  });
  const size_t rounds_run = std::min(without.size(), with.size());
  if (rounds_run == 0) return;
  std::vector<double> decoder_off, decoder_on, overhead;
  for (size_t i = 0; i < rounds_run; ++i) {
    decoder_off.push_back(static_cast<double>(without[i].decoder));
    decoder_on.push_back(static_cast<double>(with[i].decoder));
  }
  std::vector<double> decoder_all = decoder_off;
  decoder_all.insert(decoder_all.end(), decoder_on.begin(), decoder_on.end());
  const double decoder = Median(decoder_all);
  for (size_t i = 0; i < rounds_run; ++i) {
    overhead.push_back(100.0 * static_cast<double>(with[i].consumer - without[i].consumer) /
                       (static_cast<double>(without[i].consumer) + decoder));
  }
  const auto n = static_cast<double>(packets);
  ReportMedian(state, "overhead % by thread", overhead);
  state.counters["decoder ns/packet " + off] = Median(decoder_off) / n;
  state.counters["decoder ns/packet " + on] = Median(decoder_on) / n;
}

}  // namespace vexlon::bench
