// The UDP receiver's start: what it needs before it may listen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <stop_token>

#include "capture/udp_mirror.hpp"
#include "radius/decoder.hpp"
#include "radius/embedded.hpp"
#include "support/sanitizers.hpp"

namespace vexlon::capture {
namespace {

// A stop wakes the receive loop through an eventfd. With only one descriptor
// left the socket still opens but the eventfd cannot, and the receiver must
// refuse to start rather than run a loop that no stop can end. The limit is
// set in a child process (a death test) so the test program keeps its own.
TEST(UDPMirrorStartDeathTest, FailsWhenNoWakeDescriptorCanBeMade) {
  // The sanitizer runtimes open descriptors of their own while checking
  // (a pipe probes whether memory is readable), so with none left they
  // report faults that are not there.
  if (testing::kUnderSanitizer) {
    GTEST_SKIP() << "needs every descriptor but one taken, which sanitizer runtimes cannot bear";
  }
  auto dict = radius::LoadEmbeddedDictionaries();
  const radius::Decoder decoder(*dict);
  PacketQueue queue(16);
  EXPECT_EXIT(
      {
        const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowest_free);
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(lowest_free) + 1;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        std::stop_source stop;
        stop.request_stop();  // a receiver that did start returns at once
        UDPMirror mirror("127.0.0.1:0");
        auto status = mirror.Start(stop.get_token(), decoder, queue);
        if (status) _exit(0);
        std::fprintf(stderr, "%s\n", status.error().Message().c_str());
        _exit(3);
      },
      ::testing::ExitedWithCode(3), "listening on 127\\.0\\.0\\.1:0: eventfd: too many open files");
}

}  // namespace
}  // namespace vexlon::capture
