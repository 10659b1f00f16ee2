// The capture task keeps what made its source fail, for the run's exit status
// and for an interface to show.
#include "app/capture_task.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "capture/detail_file.hpp"
#include "capture/pcap_stub.hpp"
#include "capture/udp_mirror.hpp"
#include "radius/dictionary.hpp"
#include "support/test_support.hpp"
#include "util/log.hpp"

namespace vexlon::app {
namespace {

using namespace std::chrono_literals;

TEST(CaptureTaskTest, FailureIsRecordedBeforeTheRunStops) {
  testing::TempDir dir;
  struct Case {
    const char* what;
    std::unique_ptr<capture::Source> source;
    bool fails;
    std::string error_starts;
  };
  Case cases[] = {
      {"pcap stub", std::make_unique<capture::PcapLive>("eth0"), true, "live capture not available"},
      {"missing detail file", capture::NewDetailFile((dir.path() / "none").string()), true, "opening detail file"},
      {"good source stopped by the run", capture::NewUDPMirror("127.0.0.1:0"), false, ""},
  };
  util::log::SetSink([](std::string_view) {});
  radius::Dictionary dict;
  radius::Decoder decoder(dict);
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    capture::PacketQueue queue(capture::kPacketQueueCapacity);
    std::stop_source run;
    CaptureTask task(*c.source, decoder, queue, run);
    if (c.fails) {
      // The source's failure stops the run; by then the failure is there to read.
      for (int i = 0; i < 500 && !run.stop_requested(); ++i) std::this_thread::sleep_for(10ms);
      ASSERT_TRUE(run.stop_requested());
      auto failure = task.Failure();
      ASSERT_TRUE(failure.has_value());
      EXPECT_TRUE(failure->Message().starts_with(c.error_starts)) << failure->Message();
    } else {
      std::this_thread::sleep_for(100ms);
      EXPECT_FALSE(run.stop_requested());
      EXPECT_FALSE(task.Failure().has_value());
      run.request_stop();
    }
    task.Join();
    EXPECT_EQ(task.Failure().has_value(), c.fails);
  }
  util::log::SetSink(nullptr);
}

}  // namespace
}  // namespace vexlon::app
