// The UDP mirror receiver on a loopback port: it receives, and it stops when
// asked from another thread, as the run's signal watcher does. The repeated
// stops are what a ThreadSanitizer build checks for races between the stop
// callback and the end of the receive loop.
#include "capture/udp_mirror.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "radius/embedded.hpp"
#include "support/log_capture.hpp"
#include "support/test_support.hpp"
#include "support/waiting.hpp"
#include "support/wire.hpp"

namespace vexlon::capture {
namespace {

using namespace std::chrono_literals;

TEST(UDPMirror, ReceivesThenStopsWhenAskedFromAnotherThread) {
  auto dict = radius::LoadEmbeddedDictionaries();
  const radius::Decoder decoder(*dict);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const int port = testing::FreeUDPPort();
    PacketQueue queue(16);
    std::stop_source stop;
    std::optional<util::Status> result;
    auto source = NewUDPMirror("127.0.0.1:" + std::to_string(port));
    testing::LogCapture log;
    std::thread capture([&] { result = source->Start(stop.get_token(), decoder, queue); });

    // Listening once it says so: one datagram is enough.
    const bool listening = log.WaitFor("UDP mirror receiver started");
    if (listening) {
      testing::SendUDP(port, {testing::WireBuilder(1, static_cast<uint8_t>(round)).String(1, "bob").Bytes()});
    }
    auto got = testing::PopN(queue, 1);
    stop.request_stop();
    capture.join();
    ASSERT_TRUE(listening);
    ASSERT_EQ(got.size(), 1u) << "nothing received";
    EXPECT_EQ(got[0]->GetString("User-Name"), "bob");
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->has_value()) << result->error().Message();
  }
}

}  // namespace
}  // namespace vexlon::capture
