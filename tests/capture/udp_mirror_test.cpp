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
#include "support/test_support.hpp"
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
    std::thread capture([&] { result = source->Start(stop.get_token(), decoder, queue); });

    std::optional<radius::PacketRef> got;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!got && std::chrono::steady_clock::now() < deadline) {
      testing::SendUDP(port, {testing::WireBuilder(1, static_cast<uint8_t>(round)).String(1, "bob").Bytes()});
      std::this_thread::sleep_for(5ms);
      got = queue.TryPop();
    }
    stop.request_stop();
    capture.join();
    ASSERT_TRUE(got.has_value()) << "nothing received";
    EXPECT_EQ((*got)->GetString("User-Name"), "bob");
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->has_value()) << result->error().Message();
  }
}

}  // namespace
}  // namespace vexlon::capture
