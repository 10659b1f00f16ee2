// The feed counting for the metrics endpoint, in both of its ways (the
// interface's list and the headless hand-on): every packet, every ended
// transaction with its answer's NAS, the store and the sessions.
#include <gtest/gtest.h>

#include <string>

#include "feed/feed.hpp"
#include "metrics/recorder.hpp"
#include "support/http_client.hpp"
#include "support/radius_message.hpp"

namespace vexlon::feed {
namespace {

using testing::Message;
using testing::SampleValue;

// The same counts must appear whether or not the feed keeps a list, since both runs share this
// assertion block.
TEST(FeedMetrics, CountsPacketsTransactionsStoreAndSessions) {
  for (const bool keep_list : {true, false}) {
    SCOPED_TRACE(keep_list ? "interface" : "headless");
    // "pcap" appears as the source label on the packet counter below.
    metrics::Recorder recorder(metrics::RecorderOptions{1000, "pcap"});
    buffer::RingBuffer ring(100);
    FeedOptions options;
    options.keep_list = keep_list;
    options.metrics = &recorder;
    Feed feed(ring, options);
    capture::PacketQueue queue(100);
    for (uint8_t id = 1; id <= 3; ++id) {
      const std::string user = "u" + std::to_string(id);
      ASSERT_TRUE(queue.Push(
          Message(1, id).User(user).NAS("10.0.0.7").From("10.1.1.1").To("192.0.2.1").AtUnix(100, id).Build(), {}));
      ASSERT_TRUE(queue.Push(Message(2, id).From("192.0.2.1").To("10.1.1.1").AtUnix(100, id + 1000000).Build(), {}));
    }
    // Drains the queue on this thread, so Render afterwards sees every packet counted.
    feed.ConsumeWaiting(queue);
    const std::string text = recorder.Render(metrics::Format::Text);
    EXPECT_EQ(SampleValue(text, "vexlon_packets_total{code=\"Access-Request\",source=\"pcap\"}"), 3);
    EXPECT_EQ(SampleValue(text,
                          "vexlon_transactions_total{nas=\"10.0.0.7\",server=\"192.0.2.1:1812\",code=\"Access-"
                          "Request\",outcome=\"answered\"}"),
              3);
    EXPECT_EQ(SampleValue(text, "vexlon_access_responses_total{nas=\"10.0.0.7\",code=\"Access-Accept\"}"), 3);
    // All six packets, requests and answers, are held in the store, and its byte gauge matches the
    // ring's own figure.
    EXPECT_EQ(SampleValue(text, "vexlon_store_packets"), 6);
    EXPECT_EQ(SampleValue(text, "vexlon_store_bytes"), static_cast<double>(ring.Bytes()));
    // One session per distinct user, u1 to u3, each both active and started.
    EXPECT_EQ(SampleValue(text, "vexlon_sessions_active"), 3);
    EXPECT_EQ(SampleValue(text, "vexlon_sessions_started_total"), 3);
  }
}

}  // namespace
}  // namespace vexlon::feed
