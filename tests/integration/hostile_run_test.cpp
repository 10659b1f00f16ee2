// The real executable against what a careless operator or a hostile sender can
// do to it: paths that name FIFOs, readers that stop reading, huge startup
// work, amplifying datagrams until memory runs out. Whatever happens, a stop
// ends the run at once and the run ends with its summary, never an abort.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/sanitizers.hpp"
#include "support/test_support.hpp"
#include "support/waiting.hpp"
#include "support/wire.hpp"

namespace vexlon::testing {
namespace {

using namespace std::chrono_literals;

std::string MakeFifo(const TempDir& dir, const std::string& name) {
  auto path = (dir.path() / name).string();
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  return path;
}

// True once some process holds path open (the tests' own children are the
// only ones that could).
bool SomeProcessHasOpen(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
  return Eventually(
      [&] {
        std::error_code ec;
        for (const auto& proc : std::filesystem::directory_iterator("/proc", ec)) {
          std::error_code fd_ec;
          for (const auto& fd : std::filesystem::directory_iterator(proc.path() / "fd", fd_ec)) {
            std::error_code link_ec;
            if (std::filesystem::read_symlink(fd.path(), link_ec) == path) return true;
          }
        }
        return false;
      },
      timeout);
}

// Runs vexlon through the shell so that its standard output can go to a file
// the test names (the shell execs it: the process is vexlon itself).
std::unique_ptr<Process> VexlonWithStdout(const std::string& out_path, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/bin/sh", "-c", "exec env HOME=/nonexistent \"$0\" \"$@\" >\"$OUT\"", VexlonBinary()};
  argv[2] = "OUT='" + out_path + "'; " + argv[2];
  argv.insert(argv.end(), args.begin(), args.end());
  return Process::Program(argv);
}

// An Accounting-Request of the largest size made of empty attributes: the
// shape that costs the most memory per byte received.
std::vector<uint8_t> Amplifying(uint8_t id) {
  std::vector<uint8_t> d(4096, 0);
  d[0] = 4;
  d[1] = id;
  d[2] = 0x10;
  d[3] = 0x00;
  for (size_t off = 20; off + 2 <= d.size(); off += 2) {
    d[off] = 18;  // Reply-Message, empty
    d[off + 1] = 2;
  }
  return d;
}

TEST(HostileRun, PathsNamingFifosAreRefusedWithoutBlocking) {
  TempDir dir;
  const std::string fifo = MakeFifo(dir, "fifo");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string want_err;
  } cases[] = {
      {"configuration file",
       {"--config", fifo},
       "WARN Failed to load config file error=\"reading config: open " + fifo + ": not a regular file\""},
      {"dictionary",
       {"--dictionary", fifo},
       "WARN Failed to load dictionary path=" + fifo + " error=\"opening dictionary " + fifo +
           ": not a regular file\""},
  };
  for (const auto& c : cases) {
    auto r = RunVexlon(c.args, 5000, {"HOME=/nonexistent"});
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.want_err), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.out.find("No capture source specified."), std::string::npos) << c.name;
  }
}

TEST(HostileRun, DetailFileThatIsAFifoWithoutWriterStillStops) {
  TempDir dir;
  const std::string fifo = MakeFifo(dir, "detail");
  auto r = RunVexlon({"--detail", fifo, "--headless", "--duration", "500ms"}, 5000, {"HOME=/nonexistent"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Captured: 0 packets"), std::string::npos) << r.err;
}

TEST(HostileRun, DetailFileWithoutLineEndsStopsOnASignal) {
  TempDir dir;
  const auto zero = dir.path() / "detail";
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  Process proc({"--detail", zero.string(), "--headless"}, {"HOME=/nonexistent"});
  ASSERT_TRUE(proc.WaitForStderr("Detail file reader started")) << proc.err();
  std::this_thread::sleep_for(200ms);
  proc.Signal(SIGTERM);
  auto r = proc.Wait(3000);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Captured: 0 packets"), std::string::npos) << r.err;
}

TEST(HostileRun, StalledReaderEndsTheRunAfterAShortGrace) {
  TempDir dir;
  const std::string fifo = MakeFifo(dir, "stdout");
  // The test holds the FIFO open for reading and never reads: a stalled pager.
  int held = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const int port = FreeUDPPort();
  auto proc = VexlonWithStdout(fifo, {"--listen", "127.0.0.1:" + std::to_string(port), "--headless"});
  ASSERT_TRUE(proc->WaitForStderr("UDP mirror receiver started")) << proc->err();
  // Far more text than a pipe holds.
  std::vector<std::vector<uint8_t>> burst;
  for (int i = 0; i < 200; ++i) {
    burst.push_back(WireBuilder(1, static_cast<uint8_t>(i))
                        .String(1, std::string(200, 'u'))
                        .String(18, std::string(200, 'r'))
                        .Bytes());
  }
  for (int round = 0; round < 5; ++round) SendUDP(port, burst);
  // The end the test holds writes too: the pipe is full once it cannot.
  EXPECT_TRUE(Eventually([&] {
    pollfd room{held, POLLOUT, 0};
    return ::poll(&room, 1, 0) == 0;
  })) << "the output never filled the pipe";
  proc->Signal(SIGTERM);
  auto r = proc->Wait(4000);
  ::close(held);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("--- Vexlon statistics ---"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Error: writing output: write /dev/stdout: output stalled\n"), std::string::npos) << r.err;
}

TEST(HostileRun, SignalDuringALargeDictionaryLoadEndsTheRun) {
  TempDir dir;
  const auto big = dir.path() / "big.dict";
  {
    std::ofstream f(big);
    for (int i = 0; i < 600000; ++i) f << "ATTRIBUTE Big-" << i << ' ' << (i % 255 + 1) << " string\n";
  }
  Process proc({"--dictionary", big.string(), "--listen", "127.0.0.1:0", "--headless"}, {"HOME=/nonexistent"});
  // The signal goes in once the load is under way (the file is open).
  ASSERT_TRUE(SomeProcessHasOpen(big, 10s)) << proc.err();
  proc.Signal(SIGTERM);
  auto r = proc.Wait(10000);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("INFO Shutting down..."), std::string::npos) << r.err;
  // Stopped inside the load: nothing after it ran, and the load is no failure.
  EXPECT_EQ(r.err.find("capturing from"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Failed to load dictionary"), std::string::npos) << r.err;
}

TEST(HostileRun, RunningOutOfMemoryEndsWithTheSummaryAndAnError) {
  if (kUnderSanitizer) GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
  TempDir dir;
  // A store budget far beyond the address-space limit, so memory runs out
  // before the store drops anything.
  auto config = dir.Write("config.yaml", "buffer:\n  max_bytes: 17179869184\n");
  const int port = FreeUDPPort();
  auto proc = Process::Program({"/usr/bin/prlimit", "--as=" + std::to_string(300 << 20), "--", VexlonBinary(),
                                "--config", config.string(), "--listen", "127.0.0.1:" + std::to_string(port),
                                "--headless", "--format", "json", "--filter", "packet.type == Access-Reject"});
  ASSERT_TRUE(proc->WaitForStderr("UDP mirror receiver started")) << proc->err();
  std::vector<std::vector<uint8_t>> burst;
  for (int i = 0; i < 100; ++i) burst.push_back(Amplifying(static_cast<uint8_t>(i)));
  // About 68 KB each once decoded: a few thousand fill the limit.
  for (int round = 0; round < 1000 && proc->Running(); ++round) {
    SendUDP(port, burst);
    std::this_thread::sleep_for(2ms);  // lets the receiver keep up with the socket buffer
  }
  auto r = proc->Wait(5000);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("--- Vexlon statistics ---"), std::string::npos) << r.err;
  // Whichever thread the allocation failed on: the reading one (its source
  // failed) or the one writing output.
  EXPECT_TRUE(r.err.find("Error: out of memory\n") != std::string::npos ||
              r.err.find("Error: capture failed: out of memory\n") != std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace vexlon::testing
