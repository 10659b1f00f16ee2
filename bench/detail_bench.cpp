// A detail file to which a writer appends 1,000,000 typical accounting records
// (15 lines each) as fast as it can, followed (a) by the detail file source
// with a consumer taking every packet off the queue, and (b) by the real
// executable in headless mode writing JSON lines to a pipe. Reports the records
// per second from the first write to the last record received, and how many
// records were lost (must be 0).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "capture/detail_file.hpp"
#include "capture/detail_record.hpp"
#include "radius/embedded.hpp"
#include "util/log.hpp"
#include "util/sleep.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 1000000;
constexpr int64_t kFirstTimestamp = 1797300465;

// The whole file text, made once: header, 13 attribute lines, empty line.
const std::string& FileText() {
  static const std::string kText = [] {
    std::string t;
    t.reserve(static_cast<size_t>(kRecords) * 420);
    char buf[1024];
    for (int i = 0; i < kRecords; ++i) {
      int n = std::snprintf(buf, sizeof buf,
                            "Tue Dec 15 02:07:45 2026\n"
                            "\tAcct-Session-Id = \"vx-%08d\"\n"
                            "\tAcct-Status-Type = Interim-Update\n"
                            "\tUser-Name = \"user%d@example.com\"\n"
                            "\tNAS-IP-Address = 192.0.2.%d\n"
                            "\tNAS-Port = %d\n"
                            "\tNAS-Port-Type = Ethernet\n"
                            "\tFramed-IP-Address = 10.%d.%d.%d\n"
                            "\tCalling-Station-Id = \"00-11-22-33-44-%02x\"\n"
                            "\tCalled-Station-Id = \"ap-1:vexlon\"\n"
                            "\tAcct-Session-Time = %d\n"
                            "\tAcct-Input-Octets = %d\n"
                            "\tAcct-Output-Octets = %d\n"
                            "\tTimestamp = %lld\n"
                            "\n",
                            i, i % 5000, i % 250 + 1, i % 4096, (i >> 16) & 255, (i >> 8) & 255, i & 255, i & 255,
                            i % 86400, i * 7 % 1000000007, i * 13 % 1000000007,
                            static_cast<long long>(kFirstTimestamp + i));
      t.append(buf, static_cast<size_t>(n));
    }
    return t;
  }();
  return kText;
}

// Appends the file text in large writes, as fast as the file takes them.
void WriteAll(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  const std::string& text = FileText();
  constexpr size_t kChunk = 1 << 16;
  for (size_t off = 0; off < text.size();) {
    ssize_t n = ::write(fd, text.data() + off, std::min(kChunk, text.size() - off));
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  ::close(fd);
}

std::filesystem::path FreshFile() {
  auto path = std::filesystem::temp_directory_path() / ("vexlon-detail-bench-" + std::to_string(::getpid()));
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f != nullptr) std::fclose(f);
  return path;
}

void Report(benchmark::State& state, int received, Clock::duration took) {
  state.SetIterationTime(std::chrono::duration<double>(took).count());
  state.counters["records_per_second"] = benchmark::Counter(received, benchmark::Counter::kIsRate);
  state.counters["lost"] = kRecords - received;
  state.counters["file_MB"] = static_cast<double>(FileText().size()) / 1e6;
  if (received != kRecords) state.SkipWithError("records were lost");
}

// The source and a consumer that takes every packet and checks its order.
void BmDetailFileFollower(benchmark::State& state) {
  auto dict = vexlon::radius::LoadEmbeddedDictionaries();
  vexlon::radius::Decoder decoder(*dict);
  FileText();
  for (auto _ : state) {
    auto path = FreshFile();
    vexlon::util::log::SetSink([](std::string_view) {});
    vexlon::capture::PacketQueue queue(vexlon::capture::kPacketQueueCapacity);
    auto source = vexlon::capture::NewDetailFile(path.string());
    std::stop_source stop;
    double follower_cpu = 0;
    std::thread follower([&] {
      (void)source->Start(stop.get_token(), decoder, queue);
      timespec ts{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
      follower_cpu = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    });
    // Writing starts once the follower has taken its position at the end.
    (void)vexlon::util::SleepFor(source->Ready(), 60s);

    // The consumer waits on the queue as the headless loop does.
    std::stop_source give_up;
    std::jthread watchdog([&](std::stop_token finished) {
      if (vexlon::util::SleepFor(finished, 120s)) give_up.request_stop();
    });
    auto begin = Clock::now();
    std::thread writer([&] { WriteAll(path); });
    int received = 0;
    bool in_order = true;
    while (received < kRecords) {
      auto p = queue.Pop(give_up.get_token());
      if (!p) break;
      in_order &= (*p)->Time().UnixSeconds() == kFirstTimestamp + received;
      ++received;
    }
    auto took = Clock::now() - begin;
    watchdog.request_stop();
    watchdog.join();
    writer.join();
    stop.request_stop();
    follower.join();
    vexlon::util::log::SetSink(nullptr);
    std::filesystem::remove(path);
    state.counters["follower_cpu_s"] = follower_cpu;
    state.counters["records_per_follower_cpu_s"] = follower_cpu > 0 ? received / follower_cpu : 0;
    Report(state, received, took);
    if (!in_order) state.SkipWithError("records out of order");
  }
}
BENCHMARK(BmDetailFileFollower)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The record parser alone, on one typical record.
void BmDetailRecordParse(benchmark::State& state) {
  auto dict = vexlon::radius::LoadEmbeddedDictionaries();
  vexlon::capture::DetailRecordParser parser(*dict);
  std::string_view first(FileText().data(), FileText().find("\n\n") + 1);
  std::vector<std::string_view> lines;
  for (size_t start = first.find('\n') + 1; start < first.size();) {
    size_t end = first.find('\n', start);
    lines.push_back(first.substr(start, end - start));
    start = end + 1;
  }
  vexlon::util::Timestamp header = vexlon::util::Timestamp::UTC(0);
  for (auto _ : state) benchmark::DoNotOptimize(parser.Parse(lines, header));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BmDetailRecordParse);

// The executable next to this benchmark's build folder (build/src/vexlon).
std::filesystem::path VexlonBinary() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return self.parent_path().parent_path() / "src" / "vexlon";
}

// The real executable: vexlon --detail FILE --headless --format json, its
// standard output a pipe whose lines are counted.
void BmDetailFileHeadless(benchmark::State& state) {
  auto binary = VexlonBinary();
  if (!std::filesystem::exists(binary)) {
    state.SkipWithError("vexlon executable not built");
    return;
  }
  FileText();
  for (auto _ : state) {
    auto path = FreshFile();
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::close(out[0]);
      ::close(err[0]);
      ::setenv("HOME", "/nonexistent", 1);
      ::execl(binary.c_str(), binary.c_str(), "--detail", path.c_str(), "--headless", "--format", "json",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // Wait for the start line on standard error: logged once the follower
    // has taken its position at the end.
    std::string err_text;
    char buf[1 << 16];
    while (err_text.find("Detail file reader started") == std::string::npos) {
      ssize_t n = ::read(err[0], buf, sizeof buf);
      if (n <= 0) break;
      err_text.append(buf, static_cast<size_t>(n));
    }

    auto begin = Clock::now();
    std::thread writer([&] { WriteAll(path); });
    int received = 0;
    auto give_up = begin + 120s;
    pollfd pfd{out[0], POLLIN, 0};
    while (received < kRecords && Clock::now() < give_up) {
      if (::poll(&pfd, 1, 1000) <= 0) continue;
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) received += buf[i] == '\n';
    }
    auto took = Clock::now() - begin;
    writer.join();
    ::kill(pid, SIGTERM);
    // Drain until the process ends (the summary follows the signal).
    while (::read(out[0], buf, sizeof buf) > 0) {
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    ::close(err[0]);
    std::filesystem::remove(path);
    Report(state, received, took);
  }
}
BENCHMARK(BmDetailFileHeadless)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
