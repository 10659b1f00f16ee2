// The recorder fed by the real transaction tracker, as the feed's consumer
// feeds it: transactions per NAS, server, code and outcome, both latency
// histograms, retransmissions, duplicate and unmatched answers, answers per
// NAS, the bound on address labels, and scrapes while the consumer counts.
#include "metrics/recorder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/http_client.hpp"
#include "support/radius_message.hpp"
#include "transaction/tracker.hpp"

namespace vexlon::metrics {
namespace {

using testing::Message;
using testing::SampleValue;

// Times are kT0 seconds plus at_ms, split by Request and Answer into whole seconds and
// nanoseconds; for example, 530 ms becomes kT0 + 0 s and 530,000,000 ns.
constexpr int64_t kT0 = 1700000000;

// One exchange as captured: who sends, and when (ms after kT0).
struct Sent {
  int64_t at_ms;
  radius::PacketRef packet;
};

// A request from the NAS at `client` (its NAS-IP-Address `nas`, if any) to the server.
radius::PacketRef Request(uint8_t code, uint8_t id, const char* client, const char* nas, int64_t at_ms,
                          const char* server = "192.0.2.1") {
  Message m(code, id);
  // The NAS always sends from port 40000, to 1813 for code 4 (Accounting-Request) and to 1812
  // otherwise; Answer below sends back on the same ports, so an answer and its request share one
  // address and port pair.
  m.User("alice").From(client).To(server).Ports(40000, code == 4 ? 1813 : 1812);
  if (nas != nullptr) m.NAS(nas);
  // Accounting requests carry an Interim-Update status and session id s1.
  if (code == 4) m.Status(testing::kInterimUpdate).SessionId("s1");
  return m.AtUnix(kT0 + at_ms / 1000, (at_ms % 1000) * 1000000).Build();
}

radius::PacketRef Answer(uint8_t code, uint8_t id, const char* client, int64_t at_ms,
                         const char* server = "192.0.2.1") {
  return Message(code, id)
      .From(server)
      .To(client)
      .Ports(code == 5 ? 1813 : 1812, 40000)
      .AtUnix(kT0 + at_ms / 1000, (at_ms % 1000) * 1000000)
      .Build();
}

// Feeds packets through a tracker into the recorder, as the feed does, and
// ends the input.
void Feed(Recorder& recorder, const std::vector<radius::PacketRef>& packets) {
  // The tracker runs with default options; packet numbers count from 0 in the order given.
  transaction::Tracker tracker({});
  std::vector<transaction::Transaction> ended;
  int64_t number = 0;
  for (const radius::PacketRef& p : packets) {
    radius::PacketRef paired;
    // For an answer the tracker pairs with a request, paired comes back set, and OnPacket gets
    // that request through Get.
    const transaction::PacketFacts facts = tracker.Add(number++, p, &paired);
    recorder.OnPacket(*p, facts, paired.Get());
    // Finished transactions are handed to the recorder after each packet, then cleared so that
    // none is handed over twice.
    tracker.TakeCompleted(ended);
    for (const auto& tx : ended) recorder.OnTransaction(tx);
    ended.clear();
  }
  // Finish closes whatever is still open, so the accounting request at 700 ms, which nothing
  // answers, reaches the recorder only as unanswered.
  tracker.Finish();
  tracker.TakeCompleted(ended);
  for (const auto& tx : ended) recorder.OnTransaction(tx);
}

// The sum of every sample whose line starts with prefix.
double SumOf(const std::string& text, std::string_view prefix) {
  double sum = 0;
  size_t at = 0;
  while ((at = text.find(prefix, at)) != std::string::npos) {
    // Only a match at the start of a line counts, so a longer name that ends in the prefix is
    // skipped; the value is read after the "} " that closes the labels, so a line ending in "} 3"
    // adds 3.
    if (at == 0 || text[at - 1] == '\n') sum += std::strtod(text.c_str() + text.find("} ", at) + 2, nullptr);
    at += prefix.size();
  }
  return sum;
}

std::optional<double> Value(const Recorder& recorder, std::string_view series) {
  // Each call renders the whole text again.
  return SampleValue(recorder.Render(Format::Text), series);
}

TEST(Recorder, CountsTransactionsLatenciesAndAnswersByNasServerAndCode) {
  // 1000 is the bound on address labels (AddressesPastTheLimitCountAsOther lowers it to 2), and
  // "pcap" shows up as the source label on vexlon_packets_total.
  Recorder recorder(RecorderOptions{1000, "pcap"});
  Feed(recorder, {
                     Request(1, 1, "10.1.0.1", "10.0.0.1", 0),  // NAS-IP-Address names the NAS
                     Answer(2, 1, "10.1.0.1", 3),               // 3 ms: Access-Accept
                     Request(1, 2, "10.1.0.2", nullptr, 10),    // no NAS-IP-Address: the client's address
                     Request(1, 2, "10.1.0.2", nullptr, 510),   // its retransmission
                     Answer(3, 2, "10.1.0.2", 530),  // Access-Reject, 520 ms from the first, 20 from the last
                     Answer(3, 2, "10.1.0.2", 531),  // the same datagram again: a capture duplicate
                     Answer(3, 2, "10.1.0.2", 560),  // a duplicate response
                     Answer(2, 9, "10.1.0.9", 600),  // unmatched
                     Request(4, 3, "10.1.0.1", "10.0.0.1", 700),  // never answered
                 });
  const std::string a = "{nas=\"10.0.0.1\",server=\"192.0.2.1:1812\",code=\"Access-Request\"";
  const std::string b = "{nas=\"10.1.0.2\",server=\"192.0.2.1:1812\",code=\"Access-Request\"";
  struct Case {
    std::string series;
    double value;
  };
  // Traced for b: 520 ms from the first transmission misses le 0.5 and counts in le 1; 20 ms from
  // the last counts in le 0.02, an inclusive edge, but not in le 0.01. Access-Reject packets are
  // 3, since every captured copy is a packet, while access responses for b are 2, since the
  // capture duplicate at 531 ms is not counted again. The unmatched answer is labelled by its
  // receiver 10.1.0.9.
  for (const Case& c : std::vector<Case>{
           {"vexlon_transactions_total" + a + ",outcome=\"answered\"}", 1},
           {"vexlon_transactions_total" + b + ",outcome=\"answered\"}", 1},
           {"vexlon_transactions_total{nas=\"10.0.0.1\",server=\"192.0.2.1:1813\",code=\"Accounting-Request\","
            "outcome=\"unanswered\"}",
            1},
           {"vexlon_transaction_latency_seconds_bucket" + a + ",le=\"0.002\"}", 0},
           {"vexlon_transaction_latency_seconds_bucket" + a + ",le=\"0.005\"}", 1},
           {"vexlon_transaction_latency_seconds_sum" + a + "}", 0.003},
           {"vexlon_transaction_latency_seconds_bucket" + b + ",le=\"0.5\"}", 0},
           {"vexlon_transaction_latency_seconds_bucket" + b + ",le=\"1\"}", 1},
           {"vexlon_transaction_latency_from_last_transmission_seconds_bucket" + b + ",le=\"0.02\"}", 1},
           {"vexlon_transaction_latency_from_last_transmission_seconds_bucket" + b + ",le=\"0.01\"}", 0},
           {"vexlon_retransmissions_total" + b + "}", 1},
           {"vexlon_duplicate_responses_total" + b + "}", 1},
           {"vexlon_unmatched_responses_total{nas=\"10.1.0.9\",server=\"192.0.2.1:1812\",code=\"Access-Request\"}", 1},
           {"vexlon_access_responses_total{nas=\"10.0.0.1\",code=\"Access-Accept\"}", 1},
           {"vexlon_access_responses_total{nas=\"10.1.0.2\",code=\"Access-Reject\"}", 2},
           {"vexlon_access_responses_total{nas=\"10.1.0.9\",code=\"Access-Accept\"}", 1},
           {"vexlon_packets_total{code=\"Access-Request\",source=\"pcap\"}", 3},
           {"vexlon_packets_total{code=\"Access-Reject\",source=\"pcap\"}", 3},
       }) {
    auto v = Value(recorder, c.series);
    ASSERT_TRUE(v) << c.series;
    EXPECT_NEAR(*v, c.value, 1e-9) << c.series;
  }
}

TEST(Recorder, AddressesPastTheLimitCountAsOther) {
  // With a bound of 2, the first two NAS addresses keep their labels and the next three count as
  // other, giving 3. The over-limit counter for nas is 3, while the one server address stays
  // within the bound, giving 0.
  Recorder recorder(RecorderOptions{2, "udpmirror"});
  std::vector<radius::PacketRef> packets;
  for (int i = 0; i < 5; ++i) {
    const std::string nas = "10.0.0." + std::to_string(i + 1);
    packets.push_back(Request(1, static_cast<uint8_t>(i), nas.c_str(), nas.c_str(), i * 10));
    packets.push_back(Answer(2, static_cast<uint8_t>(i), nas.c_str(), i * 10 + 1));
  }
  Feed(recorder, packets);
  const std::string text = recorder.Render(Format::Text);
  const std::string tail = ",server=\"192.0.2.1:1812\",code=\"Access-Request\",outcome=\"answered\"}";
  EXPECT_EQ(SampleValue(text, "vexlon_transactions_total{nas=\"10.0.0.1\"" + tail), 1);
  EXPECT_EQ(SampleValue(text, "vexlon_transactions_total{nas=\"10.0.0.2\"" + tail), 1);
  EXPECT_EQ(SampleValue(text, "vexlon_transactions_total{nas=\"other\"" + tail), 3);
  EXPECT_EQ(text.find("nas=\"10.0.0.3\""), std::string::npos);
  EXPECT_EQ(SampleValue(text, "vexlon_label_addresses_over_limit_total{label=\"nas\"}"), 3);
  EXPECT_EQ(SampleValue(text, "vexlon_label_addresses_over_limit_total{label=\"server\"}"), 0);
}

// What the shared secrets prove, per client (a request's sender, an answer's
// receiver): each verdict that was reached and each hygiene flag; nothing for
// checks not made, nor for a datagram captured twice.
TEST(Recorder, CountsVerdictsAndFlagsByClient) {
  using transaction::Verdict;
  Recorder recorder(RecorderOptions{1, "pcap"});
  auto facts = [](transaction::Role role, Verdict authenticator, Verdict message_authenticator, uint8_t warnings) {
    transaction::PacketFacts f;
    f.role = role;
    f.checks = {authenticator, message_authenticator, warnings};
    return f;
  };
  using transaction::Role;
  recorder.OnPacket(
      *Request(4, 1, "10.0.0.1", nullptr, 0),
      facts(Role::Request, Verdict::Valid, Verdict::Absent, transaction::kAccessRequestWithoutMessageAuthenticator),
      nullptr);
  recorder.OnPacket(*Answer(5, 1, "10.0.0.1", 5), facts(Role::Answer, Verdict::Invalid, Verdict::NotChecked, 0),
                    nullptr);
  // Role::Duplicate marks the capture duplicate, so its Invalid verdict leaves the invalid count
  // at 1.
  recorder.OnPacket(*Answer(5, 1, "10.0.0.1", 6), facts(Role::Duplicate, Verdict::Invalid, Verdict::NotChecked, 0),
                    nullptr);
  recorder.OnPacket(*Request(4, 2, "10.0.0.2", nullptr, 10), facts(Role::Request, Verdict::Valid, Verdict::Valid, 0),
                    nullptr);
  const std::string text = recorder.Render(Format::Text);
  EXPECT_EQ(SampleValue(text, "vexlon_authenticator_verdicts_total{client=\"10.0.0.1\",verdict=\"valid\"}"), 1);
  EXPECT_EQ(SampleValue(text, "vexlon_authenticator_verdicts_total{client=\"10.0.0.1\",verdict=\"invalid\"}"), 1)
      << "the capture duplicate is not counted again";
  EXPECT_EQ(SampleValue(text, "vexlon_message_authenticator_verdicts_total{client=\"10.0.0.1\",verdict=\"absent\"}"),
            1);
  EXPECT_EQ(SampleValue(text,
                        "vexlon_blast_radius_flags_total{client=\"10.0.0.1\",flag=\"access_request_without_"
                        "message_authenticator\"}"),
            1);
  EXPECT_EQ(SampleValue(text, "vexlon_authenticator_verdicts_total{client=\"other\",verdict=\"valid\"}"), 1);
  EXPECT_EQ(SampleValue(text, "vexlon_message_authenticator_verdicts_total{client=\"other\",verdict=\"valid\"}"), 1);
  EXPECT_EQ(SampleValue(text, "vexlon_label_addresses_over_limit_total{label=\"client\"}"), 1);
  // A NotChecked verdict makes no series, so no line carries not_checked.
  EXPECT_EQ(text.find("not_checked"), std::string::npos);
  EXPECT_NE(text.find("# TYPE vexlon_blast_radius_flags_total counter"), std::string::npos);
}

TEST(Recorder, ShowsTheCaptureCountsSessionsAndStore) {
  Recorder recorder(RecorderOptions{1000, "interface"});
  // The recorder reads the watched CaptureHealth at each render, so changes made after
  // WatchCapture show in the next text.
  capture::CaptureHealth health;
  recorder.WatchCapture(&health);
  std::string text = recorder.Render(Format::Text);
  // Drops only once the source reports them.
  EXPECT_EQ(text.find("vexlon_capture_dropped_packets_total{"), std::string::npos);
  health.CountUndecodable(radius::DecodeFailure::kTruncatedAttribute);
  // SetDrops(7, 2) gives kernel 7 and interface 2.
  health.SetDrops(7, 2);
  // The three arguments read back as sessions active 3, started 5 and ended 2; OnStore's read back
  // as 40 packets and 4096 bytes.
  recorder.OnSessions(3, 5, 2);
  recorder.OnStore(40, 4096);
  text = recorder.Render(Format::Text);
  EXPECT_EQ(SampleValue(text, "vexlon_undecodable_datagrams_total{reason=\"truncated_attribute\"}"), 1);
  // Every undecodable reason is listed, even at zero, once the capture is watched.
  EXPECT_EQ(SampleValue(text, "vexlon_undecodable_datagrams_total{reason=\"packet_too_short\"}"), 0);
  EXPECT_EQ(SampleValue(text, "vexlon_capture_dropped_packets_total{where=\"kernel\"}"), 7);
  EXPECT_EQ(SampleValue(text, "vexlon_capture_dropped_packets_total{where=\"interface\"}"), 2);
  EXPECT_EQ(SampleValue(text, "vexlon_sessions_active"), 3);
  EXPECT_EQ(SampleValue(text, "vexlon_sessions_started_total"), 5);
  EXPECT_EQ(SampleValue(text, "vexlon_sessions_ended_total"), 2);
  EXPECT_EQ(SampleValue(text, "vexlon_store_packets"), 40);
  EXPECT_EQ(SampleValue(text, "vexlon_store_bytes"), 4096);
  // Process metrics come from the running test process, so only their bounds are checked.
  EXPECT_GT(SampleValue(text, "process_resident_memory_bytes").value_or(0), 0);
  EXPECT_GT(SampleValue(text, "process_start_time_seconds").value_or(0), 1.7e9);
  EXPECT_GT(SampleValue(text, "process_open_fds").value_or(0), 0);
  EXPECT_TRUE(SampleValue(text, "process_cpu_seconds_total"));
  // Render adds the OpenMetrics closing line itself, so the last six characters are "# EOF\n".
  EXPECT_EQ(recorder.Render(Format::OpenMetrics).substr(recorder.Render(Format::OpenMetrics).size() - 6), "# EOF\n");
}

// Scrapes run beside a consumer that keeps counting and making series: each
// sees a consistent text, and the last one every count. (ThreadSanitizer
// builds check the sharing.)
TEST(Recorder, ScrapesWhileTheConsumerCounts) {
  Recorder recorder(RecorderOptions{1000, "pcap"});
  constexpr int kTransactions = 20000;
  std::atomic<bool> done{false};
  std::thread consumer([&] {
    for (int i = 0; i < kTransactions; ++i) {
      transaction::Transaction tx;
      tx.code = 1;
      tx.client.address = util::IPAddr::V4(0x0a000000u + static_cast<uint32_t>(i % 500));
      // 0xc0000201 is 192.0.2.1.
      tx.server.address = util::IPAddr::V4(0xc0000201u);
      tx.server.port = 1812;
      tx.first_seen = util::Timestamp::UTC(0);
      tx.last_sent = tx.first_seen;
      tx.answered_at = util::Timestamp::UTC(2000000);
      tx.outcome = transaction::Outcome::Answered;
      recorder.OnTransaction(tx);
    }
    done.store(true);
  });
  // Counts only grow from one scrape to the next, and the last has them all.
  double seen = 0;
  while (!done.load()) {
    // The main thread renders as fast as it can while the consumer counts; a sum that went down
    // would mean a scrape saw a partial update.
    const double now = SumOf(recorder.Render(Format::Text), "vexlon_transactions_total{");
    EXPECT_GE(now, seen);
    seen = now;
  }
  consumer.join();
  // After join, both the transaction total and the latency histogram count equal the 20,000
  // transactions fed.
  EXPECT_EQ(SumOf(recorder.Render(Format::Text), "vexlon_transactions_total{"), kTransactions);
  EXPECT_EQ(SumOf(recorder.Render(Format::Text), "vexlon_transaction_latency_seconds_count{"), kTransactions);
}

}  // namespace
}  // namespace vexlon::metrics
