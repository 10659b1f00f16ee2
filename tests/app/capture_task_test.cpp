// The capture task keeps what made its source fail, for the run's exit status
// and for an interface to show.
#include "app/capture_task.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "capture/detail_file.hpp"
#include "capture/pcap_file.hpp"
#include "capture/pcap_live.hpp"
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
      {"interface that does not exist", capture::NewPcapLive("vexlon-none0"), true,
       "capturing on interface vexlon-none0: "},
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

// A source that runs out of input (a capture file read to its end) finishes
// without failing and without stopping the run: a headless run ends on the
// finish, an interface keeps what it loaded.
TEST(CaptureTaskTest, ASourceThatRunsOutOfInputFinishes) {
  testing::TempDir dir;
  // A capture file with its header and no frame.
  const auto empty = dir.Write("empty.pcap", std::string("\xd4\xc3\xb2\xa1\x02\x00\x04\x00", 8) + std::string(8, '\0') +
                                                 std::string("\xff\xff\x00\x00\x01\x00\x00\x00", 8));
  util::log::SetSink([](std::string_view) {});
  radius::Dictionary dict;
  radius::Decoder decoder(dict);
  capture::PacketQueue queue(capture::kPacketQueueCapacity);
  std::stop_source run;
  auto file = capture::NewPcapFile(empty.string());
  CaptureTask task(*file, decoder, queue, run);
  for (int i = 0; i < 500 && !task.Finished().stop_requested(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(task.Finished().stop_requested());
  EXPECT_FALSE(run.stop_requested());
  EXPECT_FALSE(task.Failure().has_value());
  run.request_stop();
  task.Join();
  util::log::SetSink(nullptr);
}

}  // namespace
}  // namespace vexlon::app
