// The capture task keeps what made its source fail, for the run's exit status
// and for an interface to show.
#include "app/capture_task.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "capture/detail_file.hpp"
#include "capture/pcap_file.hpp"
#include "capture/pcap_live.hpp"
#include "capture/udp_mirror.hpp"
#include "radius/dictionary.hpp"
#include "support/log_capture.hpp"
#include "support/test_support.hpp"
#include "support/waiting.hpp"

namespace vexlon::app {
namespace {

TEST(CaptureTaskTest, FailureIsRecordedBeforeTheRunStops) {
  testing::TempDir dir;
  struct Case {
    const char* what;
    std::unique_ptr<capture::Source> source;
    bool fails;
    std::string error_starts;
  };
  Case cases[] = {
      {"interface that does not exist", capture::NewPcapLive("vexlon-none0"), true,
       "capturing on interface vexlon-none0: "},
      {"missing detail file", capture::NewDetailFile((dir.path() / "none").string()), true, "opening detail file"},
      {"good source stopped by the run", capture::NewUDPMirror("127.0.0.1:0"), false, ""},
  };
  testing::LogCapture log;
  radius::Dictionary dict;
  radius::Decoder decoder(dict);
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    capture::PacketQueue queue(capture::kPacketQueueCapacity);
    std::stop_source run;
    CaptureTask task(*c.source, decoder, queue, run);
    if (c.fails) {
      // The source's failure stops the run; by then the failure is there to read.
      ASSERT_TRUE(testing::WaitForStop(run.get_token()));
      auto failure = task.Failure();
      ASSERT_TRUE(failure.has_value());
      EXPECT_TRUE(failure->Message().starts_with(c.error_starts)) << failure->Message();
    } else {
      // Up and receiving, with nothing to fail on.
      ASSERT_TRUE(log.WaitFor("UDP mirror receiver started"));
      EXPECT_FALSE(run.stop_requested());
      EXPECT_FALSE(task.Failure().has_value());
      run.request_stop();
    }
    task.Join();
    EXPECT_EQ(task.Failure().has_value(), c.fails);
  }
}

// The notification runs outside the task's lock, so it may ask the task
// about itself (an interface reads the failure it shows), and it runs once,
// whether the failure came before OnFailure or after.
TEST(CaptureTaskTest, TheFailureNotificationMayAskTheTask) {
  testing::TempDir dir;
  testing::LogCapture log;
  radius::Dictionary dict;
  radius::Decoder decoder(dict);
  capture::PacketQueue queue(capture::kPacketQueueCapacity);
  std::stop_source run;
  auto source = capture::NewDetailFile((dir.path() / "none").string());
  CaptureTask task(*source, decoder, queue, run);
  std::promise<std::optional<util::Error>> seen;  // a second call would throw
  task.OnFailure([&](const util::Error&) { seen.set_value(task.Failure()); });
  auto failure = seen.get_future();
  ASSERT_EQ(failure.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto recorded = failure.get();
  ASSERT_TRUE(recorded.has_value());
  EXPECT_TRUE(recorded->Message().starts_with("opening detail file")) << recorded->Message();
  task.OnFailure(nullptr);
  task.Join();
}

// A source that runs out of input (a capture file read to its end) finishes
// without failing and without stopping the run: a headless run ends on the
// finish, an interface keeps what it loaded.
TEST(CaptureTaskTest, ASourceThatRunsOutOfInputFinishes) {
  testing::TempDir dir;
  // A capture file with its header and no frame.
  const auto empty = dir.Write("empty.pcap", std::string("\xd4\xc3\xb2\xa1\x02\x00\x04\x00", 8) + std::string(8, '\0') +
                                                 std::string("\xff\xff\x00\x00\x01\x00\x00\x00", 8));
  testing::LogCapture log;
  radius::Dictionary dict;
  radius::Decoder decoder(dict);
  capture::PacketQueue queue(capture::kPacketQueueCapacity);
  std::stop_source run;
  auto file = capture::NewPcapFile(empty.string());
  CaptureTask task(*file, decoder, queue, run);
  EXPECT_TRUE(testing::WaitForStop(task.Finished()));
  EXPECT_FALSE(run.stop_requested());
  EXPECT_FALSE(task.Failure().has_value());
  run.request_stop();
  task.Join();
}

}  // namespace
}  // namespace vexlon::app
