#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "util/error.hpp"
#include "util/log.hpp"
#include "util/queue.hpp"

namespace vexlon::util {
namespace {

TEST(Log, LineFormatQuotesOnlyWhatNeedsIt) {
  auto line = log::FormatLine(log::Level::Warn, "Failed to load dictionary",
                              {{"path", "/tmp/my dict"}, {"error", "x=1"}, {"n", "7"}, {"empty", ""}});
  std::regex want(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d WARN Failed to load dictionary )"
                  R"(path="/tmp/my dict" error="x=1" n=7 empty=""$)");
  EXPECT_TRUE(std::regex_match(line, want)) << line;
}

TEST(Log, ValuesThatCouldDisguiseTheLineAreQuotedAndEscaped) {
  // A bidirectional override would show the rest of the line reversed.
  auto line = log::FormatLine(log::Level::Warn, "Failed to load dictionary",
                              {{"path", "/tmp/\u202egnp.dict"}, {"user", "a\u200bb"}, {"ok", "caf\u00e9"}});
  EXPECT_TRUE(line.ends_with(R"( path="/tmp/\u202egnp.dict" user="a\u200bb" ok=caf)"
                             "\u00e9"))
      << line;
}

TEST(Log, DebugLinesAreDropped) {
  std::vector<std::string> lines;
  log::SetSink([&](std::string_view l) { lines.emplace_back(l); });
  log::Debug("failed to decode packet", {{"src", "1.2.3.4:5"}});
  log::Info("UDP mirror receiver started", {{"addr", ":1813"}});
  log::SetSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" INFO UDP mirror receiver started addr=:1813"), std::string::npos);
}

TEST(Error, WrapKeepsTheCauseReachable) {
  Error inner = Error::AtPosition("truncated attribute at offset 3", {.pos = 3, .line = 1, .col = 4});
  Error outer = Error::Wrap("decoding attributes", inner);
  EXPECT_EQ(outer.Message(), "decoding attributes: truncated attribute at offset 3");
  ASSERT_NE(outer.Cause(), nullptr);
  EXPECT_EQ(outer.Cause()->Message(), inner.Message());
  ASSERT_NE(outer.Find(ErrorKind::Parse), nullptr);
  ASSERT_NE(outer.Find(ErrorKind::Parse)->Position(), nullptr);
  EXPECT_EQ(outer.Find(ErrorKind::Parse)->Position()->pos, 3);
}

TEST(BoundedQueue, FullQueueWaitsAndStopReleasesBothSides) {
  BoundedQueue<int> q(2);
  std::stop_source stop;
  ASSERT_TRUE(q.Push(1, stop.get_token()));
  ASSERT_TRUE(q.Push(2, stop.get_token()));
  std::atomic<bool> third_returned{false};
  bool third_pushed = true;
  std::thread producer([&] {
    third_pushed = q.Push(3, stop.get_token());
    third_returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(third_returned);  // blocked on the full queue
  stop.request_stop();
  producer.join();
  EXPECT_FALSE(third_pushed);
  EXPECT_FALSE(q.Pop(stop.get_token()));  // stop wins over queued items

  std::stop_source fresh;
  EXPECT_EQ(q.TryPop(), 1);
  EXPECT_EQ(q.Pop(fresh.get_token()), 2);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fresh.request_stop();
  });
  EXPECT_FALSE(q.Pop(fresh.get_token()));  // empty queue: waits until the stop
  stopper.join();
}

TEST(BoundedQueue, BatchesKeepOrderAndWaitForRoom) {
  BoundedQueue<int> q(3);
  std::stop_source stop;
  std::vector<int> items{1, 2, 3, 4, 5};
  std::vector<int> got;
  std::thread consumer([&] {
    std::vector<int> burst;
    while (got.size() < 5 && q.PopBatch(burst, 2, stop.get_token())) {
      EXPECT_LE(burst.size(), 2u);
      got.insert(got.end(), burst.begin(), burst.end());
    }
  });
  EXPECT_TRUE(q.PushAll(items, stop.get_token()));  // five items through a queue of three
  consumer.join();
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5}));

  // Full queue, nobody taking: a stop returns what was not queued.
  std::vector<int> more{6, 7, 8, 9};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.request_stop();
  });
  EXPECT_FALSE(q.PushAll(more, stop.get_token()));
  stopper.join();
  EXPECT_EQ(more, std::vector<int>{9});
  std::vector<int> rest;
  q.TryPopBatch(rest, 10);
  EXPECT_EQ(rest, (std::vector<int>{6, 7, 8}));
}

}  // namespace
}  // namespace vexlon::util
