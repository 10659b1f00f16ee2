#pragma once
// The headless path of a capture file, in this process, for benchmarks that
// measure what a feature costs on it: the file written once, read and decoded
// on its own thread, the feed, the formatter writing to a null stream.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

namespace vexlon::bench {

class NullWriter final : public output::Writer {
 public:
  util::Status Write(std::string_view data) override {
    bytes_ += data.size();
    return {};
  }
  size_t bytes_ = 0;
};

// One UDP datagram over IPv4 on Ethernet, at at_us microseconds (Unix time).
inline testing::CapturedFrame UDPFrame(int64_t at_us, const std::string& src, uint16_t src_port, const std::string& dst,
                                       uint16_t dst_port, const std::vector<uint8_t>& payload) {
  return {at_us / 1000000, static_cast<uint32_t>(at_us % 1000000),
          testing::Ethernet(0x0800, testing::UDPv4(src, src_port, dst, dst_port, payload))};
}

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
// them; the CPU nanoseconds of the whole process and of each thread.
inline RunCpu HeadlessRunOnce(const std::string& file, const radius::Dictionary& dict, feed::FeedOptions options,
                              const feed::Feed::Hooks& hooks) {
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
    cpu.consumer = ThreadCpuNanos() - consuming;
  }
  cpu.process = ProcessCpuNanos() - start;
  return cpu;
}

// Runs run (which fills in a count, and returns the CPU it took) in a child
// process, as a user's run is a process of its own: everything the run
// touches first costs it a page fault. Rounds run in one process reuse the
// memory of the rounds before, which hid several points of pairing's cost
// (its rings and tables, faulted in as they grow). The child starts with this
// process's memory, shared until written; nothing else runs in it. The
// caller must have no other thread running (fork copies only the caller's).
template <class Run>
RunCpu InChildProcess(Run run, size_t& count) {
  struct Result {
    RunCpu cpu;
    size_t count;
  };
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const pid_t child = ::fork();
  if (child < 0) std::abort();
  if (child == 0) {
    ::close(fds[0]);
    Result out{};
    out.cpu = run(out.count);
    const bool sent = ::write(fds[1], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  Result in{};
  const bool received = ::read(fds[0], &in, sizeof in) == static_cast<ssize_t>(sizeof in);
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::abort();
  }
  count = in.count;
  return in.cpu;
}

}  // namespace vexlon::bench
