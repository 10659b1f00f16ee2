/*
 * Checks logger line formatting, its sink and write observer, Error chains, and BoundedQueue. The
 * log tests swap global sinks and observers, and each one resets them to nullptr before its
 * captured locals go out of scope. The queue tests block threads on a full or empty queue and wait
 * on WaitingProducers or WaitingConsumers before acting. That ordering makes each stop or pop land
 * on an already-waiting side. StderrCapture swaps descriptor 2 for a pipe so the default stderr
 * output can be read back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

#include "support/waiting.hpp"
#include "util/error.hpp"
#include "util/log.hpp"
#include "util/queue.hpp"
#include "util/unique_fd.hpp"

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
  // Debug lines never reach the sink, so only the Info line arrives.
  log::Debug("failed to decode packet", {{"src", "1.2.3.4:5"}});
  log::Info("UDP mirror receiver started", {{"addr", ":1813"}});
  log::SetSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" INFO UDP mirror receiver started addr=:1813"), std::string::npos);
}

// Standard error, taken into a pipe while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    read_.Reset(fds[0]);
    // This end is closed when the constructor returns, leaving descriptor 2 as the pipe's write
    // end. Once Restore points stderr back, the read loop sees end of file instead of blocking.
    UniqueFd write(fds[1]);
    saved_.Reset(::dup(STDERR_FILENO));
    ::dup2(write.Get(), STDERR_FILENO);
  }
  ~StderrCapture() { Restore(); }
  // Puts standard error back and returns what was written to it meanwhile.
  std::string Restore() {
    // This handles a second call, such as the destructor after an explicit Restore, and a failed
    // pipe2: both return the text held so far.
    if (!saved_) return text_;
    ::dup2(saved_.Get(), STDERR_FILENO);
    saved_.Reset();
    char buf[4096];
    for (ssize_t n; (n = ::read(read_.Get(), buf, sizeof buf)) > 0;) text_.append(buf, static_cast<size_t>(n));
    return text_;
  }

 private:
  UniqueFd read_;
  UniqueFd saved_;
  std::string text_;
};

TEST(Log, TheWriteObserverRunsAfterTheLineOutsideTheLoggersLock) {
  int calls = 0;
  StderrCapture err;
  // The interface repaints from the observer, and may log while it does: that
  // line is written (the logger's lock is not held) and calls no observer.
  log::SetWriteObserver([&] {
    // The observer runs once although two lines are written while it is set, because the nested
    // Info line calls no observer.
    ++calls;
    log::Info("repainting");
  });
  log::Info("a line to repaint over");
  log::SetWriteObserver(nullptr);
  log::Info("after");
  const std::string text = err.Restore();
  EXPECT_EQ(calls, 1);
  const size_t line = text.find("INFO a line to repaint over\n");
  const size_t nested = text.find("INFO repainting\n");
  ASSERT_NE(line, std::string::npos) << text;
  ASSERT_NE(nested, std::string::npos) << text;
  // The nested line comes after the first one, so the observer runs only once its line is written.
  EXPECT_LT(line, nested);
  EXPECT_NE(text.find("INFO after\n"), std::string::npos) << text;
}

TEST(Error, WrapKeepsTheCauseReachable) {
  Error inner = Error::AtPosition("truncated attribute at offset 3", {.pos = 3, .line = 1, .col = 4});
  Error outer = Error::Wrap("decoding attributes", inner);
  EXPECT_EQ(outer.Message(), "decoding attributes: truncated attribute at offset 3");
  ASSERT_NE(outer.Cause(), nullptr);
  EXPECT_EQ(outer.Cause()->Message(), inner.Message());
  // Find walks the chain and returns the inner Parse error, whose position still reads pos 3.
  ASSERT_NE(outer.Find(ErrorKind::Parse), nullptr);
  ASSERT_NE(outer.Find(ErrorKind::Parse)->Position(), nullptr);
  EXPECT_EQ(outer.Find(ErrorKind::Parse)->Position()->pos, 3);
}

TEST(Error, DetailIsFoundByItsTypeThroughWraps) {
  struct Place {
    int offset;
  };
  // Detail is stored by type and found through wraps. Kind reports the inner Decode. Detail<int>
  // finds nothing because only a Place is stored.
  const Error inner = Error::WithDetail("bad octet", ErrorKind::Decode, Place{7});
  const Error outer = Error::Wrap("reading", inner);
  EXPECT_EQ(outer.Message(), "reading: bad octet");
  EXPECT_EQ(outer.Kind(), ErrorKind::Decode);
  ASSERT_NE(outer.Detail<Place>(), nullptr);
  EXPECT_EQ(outer.Detail<Place>()->offset, 7);
  EXPECT_EQ(outer.Detail<int>(), nullptr);
  EXPECT_EQ(Error("plain").Detail<Place>(), nullptr);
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
  // Waiting until the producer is parked makes the stop test the wake-up of a blocked Push, not a
  // stop seen on entry.
  ASSERT_TRUE(testing::Eventually([&] { return q.WaitingProducers() == 1; }));
  EXPECT_FALSE(third_returned);  // blocked on the full queue
  stop.request_stop();
  producer.join();
  EXPECT_FALSE(third_pushed);
  // Pop with a stopped token returns empty even though 1 and 2 are still queued.
  EXPECT_FALSE(q.Pop(stop.get_token()));  // stop wins over queued items

  std::stop_source fresh;
  // TryPop takes no token, so the earlier stop does not hinder it.
  EXPECT_EQ(q.TryPop(), 1);
  EXPECT_EQ(q.Pop(fresh.get_token()), 2);
  std::thread stopper([&] {
    EXPECT_TRUE(testing::Eventually([&] { return q.WaitingConsumers() == 1; }));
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
    // The size check ends the loop after five items, because no stop is requested on this path.
    while (got.size() < 5 && q.PopBatch(burst, 2, stop.get_token())) {
      EXPECT_LE(burst.size(), 2u);
      got.insert(got.end(), burst.begin(), burst.end());
    }
  });
  // PushAll moves each item out as it is queued and waits for room as the consumer drains.
  EXPECT_TRUE(q.PushAll(items, stop.get_token()));  // five items through a queue of three
  consumer.join();
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5}));

  // Full queue, nobody taking: a stop returns what was not queued.
  std::vector<int> more{6, 7, 8, 9};
  std::thread stopper([&] {
    EXPECT_TRUE(testing::Eventually([&] { return q.WaitingProducers() == 1; }));
    stop.request_stop();
  });
  // 6, 7 and 8 fill the queue of three and 9 waits. After the stop, more keeps only 9.
  EXPECT_FALSE(q.PushAll(more, stop.get_token()));
  stopper.join();
  EXPECT_EQ(more, std::vector<int>{9});
  std::vector<int> rest;
  q.TryPopBatch(rest, 10);
  EXPECT_EQ(rest, (std::vector<int>{6, 7, 8}));
}

// A producer held up by a full queue goes on only once the consumer has taken
// it down to half: not at every item or burst taken.
TEST(BoundedQueue, AProducerHeldUpByAFullQueueGoesOnAtHalf) {
  BoundedQueue<int> q(4);
  std::stop_source stop;
  for (int i = 1; i <= 4; ++i) ASSERT_TRUE(q.Push(i, stop.get_token()));
  std::atomic<bool> fifth_returned{false};
  std::thread producer([&] {
    EXPECT_TRUE(q.Push(5, stop.get_token()));
    fifth_returned = true;
  });
  ASSERT_TRUE(testing::Eventually([&] { return q.WaitingProducers() == 1; }));
  EXPECT_EQ(q.TryPop(), 1);  // three left: above half
  // The pause gives a producer woken too early time to return, so the check below would catch it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fifth_returned);
  EXPECT_EQ(q.WaitingProducers(), 1);
  // Capacity 4 gives half as 2, so this pop is the first that releases the producer.
  EXPECT_EQ(q.TryPop(), 2);  // two left: half
  EXPECT_TRUE(testing::Eventually([&] { return fifth_returned.load(); }));
  producer.join();
  std::vector<int> rest;
  q.TryPopBatch(rest, 10);
  EXPECT_EQ(rest, (std::vector<int>{3, 4, 5}));
}

}  // namespace
}  // namespace vexlon::util
