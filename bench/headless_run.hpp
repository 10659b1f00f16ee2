#pragma once
// The headless path of a capture file, for benchmarks that measure what a
// feature costs on it: the file written once, read and decoded on its own
// thread, the feed, the formatter writing to a null stream; in this process,
// or in a fresh one (InFreshProcess).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "buffer/ring_buffer.hpp"
#include "capture/pcap_file.hpp"
#include "feed/feed.hpp"
#include "output/writer.hpp"
#include "radius/decoder.hpp"
#include "side_by_side.hpp"
#include "support/frames.hpp"
#include "udp_frame.hpp"

namespace vexlon::bench {

class NullWriter final : public output::Writer {
 public:
  util::Status Write(std::string_view data) override {
    bytes_ += data.size();
    return {};
  }
  size_t bytes_ = 0;
};

// Writes frames to a capture file in the temporary directory, removed when
// the process exits; returns its path.
inline std::string WriteTempCapture(const std::string& prefix, const std::vector<testing::CapturedFrame>& frames) {
  static std::vector<std::string> written;
  std::string file =
      (std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + ".pcap")).string();
  std::ofstream(file, std::ios::binary) << testing::PcapFile(1, frames);
  if (written.empty()) {
    std::atexit([] {
      for (const std::string& f : written) std::filesystem::remove(f);
    });
  }
  written.push_back(file);
  return file;
}

// Reads file through a feed with options and hooks as the headless run drives
// them, then runs at_end (when given) as the run's summary; the CPU
// nanoseconds of the whole process and of each thread.
inline RunCpu HeadlessRunOnce(const std::string& file, const radius::Dictionary& dict, feed::FeedOptions options,
                              const feed::Feed::Hooks& hooks,
                              const std::function<void(const feed::Feed&)>& at_end = nullptr) {
  radius::Decoder decoder(dict);
  auto ring = std::make_unique<buffer::RingBuffer>(buffer::kDefaultCapacity);
  capture::PacketQueue queue(capture::kPacketQueueCapacity);
  capture::PcapFile source(file);
  if (!source.Open()) std::abort();
  feed::Feed feed(*ring, std::move(options));
  std::stop_source run, done;
  RunCpu cpu;
  const int64_t start = ProcessCpuNanos();
  {
    std::jthread capture([&] {
      const int64_t decoding = ThreadCpuNanos();
      (void)source.Start(run.get_token(), decoder, queue);
      cpu.decoder = ThreadCpuNanos() - decoding;
      done.request_stop();
    });
    const int64_t consuming = ThreadCpuNanos();
    (void)feed.Run(run.get_token(), queue, done.get_token(), hooks);
    if (at_end) at_end(feed);
    cpu.consumer = ThreadCpuNanos() - consuming;
  }
  cpu.process = ProcessCpuNanos() - start;
  return cpu;
}

// One headless run in a process of its own, as a user's run is: this program
// again, started afresh, told by the environment (kJobVariable) what to run;
// it writes what the run took to its output (JobMain). Rounds run in one
// process reuse the memory of the rounds before, which hid the page faults of
// the tracker's rings and tables as they grow; a forked child inherits its
// parent's used memory, where the kernel backs nothing with huge pages, and
// faults more than a user's run. The program's main calls JobMain first.
inline constexpr const char* kJobVariable = "VEXLON_BENCH_JOB";

inline RunCpu InFreshProcess(const std::string& job, size_t& count) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back(std::string(kJobVariable) + "=" + job);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  RunCpu cpu;
  long long process = 0, decoder = 0, consumer = 0;
  unsigned long long counted = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(out.c_str(), "%lld %lld %lld %llu", &process, &decoder, &consumer, &counted) != 4) {
    std::fprintf(stderr, "the run in a process of its own failed: %s\n", out.c_str());
    std::abort();
  }
  cpu.process = process;
  cpu.decoder = decoder;
  cpu.consumer = consumer;
  count = counted;
  return cpu;
}

// In the started process: runs the job (run(job, count) returns what it
// took) and writes it out. Returns whether this process was one.
template <class Run>
bool JobMain(Run run) {
  const char* job = std::getenv(kJobVariable);
  if (job == nullptr) return false;
  size_t count = 0;
  const RunCpu cpu = run(std::string(job), count);
  std::printf("%lld %lld %lld %llu\n", static_cast<long long>(cpu.process), static_cast<long long>(cpu.decoder),
              static_cast<long long>(cpu.consumer), static_cast<unsigned long long>(count));
  std::fflush(stdout);
  return true;
}

}  // namespace vexlon::bench
