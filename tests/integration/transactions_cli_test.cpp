// The real executable pairing requests with their answers in capture files it
// reads: the JSON keys of each packet, the transactions format, the summary's
// third line, the filter fields and the configuration's settings. Frame times
// are set to the microsecond, so every latency is known exactly.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/frames.hpp"
#include "support/json_lines.hpp"
#include "support/test_support.hpp"
#include "support/wire.hpp"

namespace vexlon::testing {
namespace {

// HOME points nowhere and time is UTC, so first_seen strings match the ones written in these
// cases.
const std::vector<std::string> kEnv = {"HOME=/nonexistent", "TZ=UTC"};
constexpr int64_t kStartMicros = 1700000000LL * 1000000;  // 2023-11-14T22:13:20Z

// A NAS at 192.0.2.10:40000 and its server at 192.0.2.1 (1812 for access,
// 1813 for accounting).
constexpr const char* kNas = "192.0.2.10";
constexpr const char* kServer = "192.0.2.1";
// The NAS's source port; answers are sent back to it.
constexpr uint16_t kNasPort = 40000;

// The authenticator byte is what tells two requests with the same identifier apart: the same byte
// gives an identical datagram, a new byte gives a new request.
Bytes AccessRequest(uint8_t id, uint8_t authenticator, const std::string& user = "alice") {
  return WireBuilder(1, id)
      .Authenticator(authenticator)
      .String(1, user)
      .IPv4(4, "10.0.0.1")
      .String(31, "aa-bb-cc-dd-ee-ff")
      .Bytes();
}

// An answer; an empty reply leaves Reply-Message out.
Bytes Answer(uint8_t code, uint8_t id, const std::string& reply = "Welcome") {
  WireBuilder answer(code, id);
  // All answers share one authenticator byte, so two answers with the same code, identifier and
  // reply are byte-identical, as the duplicate cases need.
  answer.Authenticator(0x77);
  if (!reply.empty()) answer.String(18, reply);
  return answer.Bytes();
}

// An Interim-Update of session "sess-9" as the NAS re-sends it: each copy with
// a new identifier and authenticator and a higher Acct-Delay-Time.
Bytes AccountingRequest(uint8_t id, uint8_t authenticator, uint32_t delay) {
  // Status type 3 and session "sess-9" stay the same in every copy; only the identifier, the
  // authenticator and the delay change.
  return WireBuilder(4, id)
      .Authenticator(authenticator)
      .String(1, "bob")
      .IPv4(4, "10.0.0.1")
      .U32(40, 3)
      .String(44, "sess-9")
      .U32(41, delay)
      .Bytes();
}

// One datagram of a capture: when (microseconds after the start) and which way.
struct Sent {
  // Microseconds after kStartMicros.
  int64_t at_us;
  // True for NAS to server, false for the answer back to the NAS.
  bool from_nas;
  Bytes datagram;
};

CapturedFrame Frame(const Sent& s) {
  // The first byte is the RADIUS code; codes 4 and 5, the accounting pair, use 1813 and all others
  // use 1812.
  const uint8_t code = s.datagram.at(0);
  const uint16_t port = code == 4 || code == 5 ? 1813 : 1812;
  const Bytes ip =
      s.from_nas ? UDPv4(kNas, kNasPort, kServer, port, s.datagram) : UDPv4(kServer, port, kNas, kNasPort, s.datagram);
  const int64_t t = kStartMicros + s.at_us;
  // Splits the time into seconds and microseconds: an at_us of 1250001 gives 1700000001 s and
  // 250001 µs.
  return {t / 1000000, static_cast<uint32_t>(t % 1000000), Ethernet(0x0800, ip)};
}

std::string Capture(const std::vector<Sent>& sent) {
  std::vector<CapturedFrame> frames;
  for (const Sent& s : sent) frames.push_back(Frame(s));
  return PcapFile(1, frames);
}

// The keys a packet's JSON record has for its place in a transaction.
nlohmann::json TransactionKeys(const nlohmann::json& record) {
  // Copies only the keys that are present, so an exact comparison also proves the others are
  // absent: {"number":1} means no pairing, no latency and no copy note.
  nlohmann::json keys = nlohmann::json::object();
  for (const char* key : {"number", "retransmission_of", "duplicate_of", "reuses_id_of", "response_to", "latency_ms",
                          "latency_last_ms", "duplicate_response", "unmatched"}) {
    if (record.contains(key)) keys[key] = record[key];
  }
  return keys;
}

// The line after "Captured: ..." in the summary, or "" when there is none.
std::string ThirdSummaryLine(const std::string& err) {
  const size_t head = err.find("--- Vexlon statistics ---\n");
  // A missing heading gives "<no summary>", which no expected line equals, so a run without a
  // summary fails instead of passing as a case with no third line.
  if (head == std::string::npos) return "<no summary>";
  std::istringstream in(err.substr(head));
  std::string line;
  std::getline(in, line);  // the heading
  std::getline(in, line);  // Captured: ...
  // With no third line the result is "", not the Captured line.
  if (!std::getline(in, line)) return "";
  return line;
}

// The extra arguments are appended after --read, the file and --headless.
ProcessResult Read(const std::filesystem::path& file, std::vector<std::string> extra) {
  std::vector<std::string> args = {"--read", file.string(), "--headless"};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunVexlon(args, 10000, kEnv);
}

struct Case {
  std::string name;
  std::vector<Sent> sent;
  // Per packet, in order: its transaction keys, exactly.
  std::vector<std::string> packets;
  // Per transaction, in the order they end: the keys given must match.
  std::vector<std::string> transactions;
  std::string summary;  // the third line
};

TEST(Transactions, EachKindOfExchangeIsPairedAndTimedFromTheFrameTimes) {
  // Times are chosen so latencies are exact: in the retransmission case (1270501 − 250000) µs is
  // 1020.501 ms from the first copy and (1270501 − 1250001) µs is 20.5 ms from the last; with a
  // reused identifier the answer at 150000 pairs with the newer #2 (50 ms) and the one at 400000
  // with #1 (400 ms), so p50 is 50 and p95 is 400.
  const std::vector<Case> cases = {
      {"a plain exchange",
       {{0, true, AccessRequest(1, 0xa1)}, {12345, false, Answer(2, 1)}},
       {R"({"number":1})", R"({"number":2,"response_to":1,"latency_ms":12.345,"latency_last_ms":12.345})"},
       {R"({"request":1,"response":2,"code":"Access-Request","result":"Access-Accept","client":"192.0.2.10:40000",
            "server":"192.0.2.1:1812","identifier":1,"user":"alice","calling_station_id":"aa-bb-cc-dd-ee-ff",
            "nas_ip":"10.0.0.1","reply_message":"Welcome","transmissions":1,
            "first_seen":"2023-11-14T22:13:20Z","latency_ms":12.345,"latency_last_ms":12.345})"},
       "Transactions: 1 answered, 0 unanswered, 0 retransmissions, 0 duplicate responses, 0 unmatched; "
       "latency p50 12.345 ms, p95 12.345 ms, p99 12.345 ms, max 12.345 ms"},
      {"a retransmission: latency from the first and from the last transmission",
       {{250000, true, AccessRequest(2, 0xa2)},
        {1250001, true, AccessRequest(2, 0xa2)},
        {1270501, false, Answer(3, 2, "Denied")}},
       {R"({"number":1})", R"({"number":2,"retransmission_of":1})",
        R"({"number":3,"response_to":1,"latency_ms":1020.501,"latency_last_ms":20.5})"},
       {R"({"request":1,"response":3,"result":"Access-Reject","reply_message":"Denied","transmissions":2,
            "first_seen":"2023-11-14T22:13:20.25Z","latency_ms":1020.501,"latency_last_ms":20.5})"},
       "Transactions: 1 answered, 0 unanswered, 1 retransmissions, 0 duplicate responses, 0 unmatched; "
       "latency p50 1020.501 ms, p95 1020.501 ms, p99 1020.501 ms, max 1020.501 ms"},
      {"a new request reusing an unanswered identifier: answers pair newest first",
       {{0, true, AccessRequest(7, 0xa1, "alice")},
        {100000, true, AccessRequest(7, 0xb2, "carol")},
        {150000, false, Answer(2, 7)},
        {400000, false, Answer(3, 7)}},
       {R"({"number":1})", R"({"number":2,"reuses_id_of":1})",
        R"({"number":3,"response_to":2,"latency_ms":50.0,"latency_last_ms":50.0})",
        R"({"number":4,"response_to":1,"latency_ms":400.0,"latency_last_ms":400.0})"},
       {R"({"request":2,"response":3,"user":"carol","result":"Access-Accept","latency_ms":50.0})",
        R"({"request":1,"response":4,"user":"alice","result":"Access-Reject","latency_ms":400.0})"},
       "Transactions: 2 answered, 0 unanswered, 0 retransmissions, 0 duplicate responses, 0 unmatched; "
       "latency p50 50.000 ms, p95 400.000 ms, p99 400.000 ms, max 400.000 ms"},
      {"the same datagram twice within 5 ms is a capture duplicate, no retransmission",
       {{0, true, AccessRequest(3, 0xa3)},
        {4999, true, AccessRequest(3, 0xa3)},
        {30000, false, Answer(2, 3)},
        {30001, false, Answer(2, 3)}},
       {R"({"number":1})", R"({"number":2,"duplicate_of":1})",
        R"({"number":3,"response_to":1,"latency_ms":30.0,"latency_last_ms":30.0})", R"({"number":4,"duplicate_of":3})"},
       {R"({"request":1,"response":3,"transmissions":1,"latency_ms":30.0,"latency_last_ms":30.0})"},
       "Transactions: 1 answered, 0 unanswered, 0 retransmissions, 0 duplicate responses, 0 unmatched; "
       "latency p50 30.000 ms, p95 30.000 ms, p99 30.000 ms, max 30.000 ms"},
      {"an accounting request re-sent with a new identifier and a higher Acct-Delay-Time",
       {{0, true, AccountingRequest(20, 0xc1, 0)},
        {5000000, true, AccountingRequest(21, 0xc2, 5)},
        {5002250, false, Answer(5, 21, "")},
        {5003000, false, Answer(5, 20, "")}},
       {R"({"number":1})", R"({"number":2,"retransmission_of":1})",
        R"({"number":3,"response_to":1,"latency_ms":5002.25,"latency_last_ms":2.25})",
        R"({"number":4,"response_to":1,"duplicate_response":true})"},
       {R"({"request":1,"response":3,"code":"Accounting-Request","result":"Accounting-Response",
            "server":"192.0.2.1:1813","identifier":20,"user":"bob","transmissions":2,"latency_ms":5002.25,
            "latency_last_ms":2.25})"},
       "Transactions: 1 answered, 0 unanswered, 1 retransmissions, 1 duplicate responses, 0 unmatched; "
       "latency p50 5002.250 ms, p95 5002.250 ms, p99 5002.250 ms, max 5002.250 ms"},
      {"an answer again after the window is a duplicate response",
       {{0, true, AccessRequest(4, 0xa4)}, {10000, false, Answer(2, 4)}, {510000, false, Answer(2, 4)}},
       {R"({"number":1})", R"({"number":2,"response_to":1,"latency_ms":10.0,"latency_last_ms":10.0})",
        R"({"number":3,"response_to":1,"duplicate_response":true})"},
       {R"({"request":1,"response":2,"latency_ms":10.0})"},
       "Transactions: 1 answered, 0 unanswered, 0 retransmissions, 1 duplicate responses, 0 unmatched; "
       "latency p50 10.000 ms, p95 10.000 ms, p99 10.000 ms, max 10.000 ms"},
      {"an answer with no request seen is unmatched",
       {{0, false, Answer(2, 99)}},
       {R"({"number":1,"unmatched":true})"},
       {},
       "Transactions: 0 answered, 0 unanswered, 0 retransmissions, 0 duplicate responses, 1 unmatched"},
      {"a request still unanswered at the end of the file",
       {{0, true, AccessRequest(5, 0xa5)}, {20000, true, AccessRequest(6, 0xa6)}, {21000, false, Answer(2, 6)}},
       {R"({"number":1})", R"({"number":2})", R"({"number":3,"response_to":2,"latency_ms":1.0,"latency_last_ms":1.0})"},
       {R"({"request":2,"response":3,"result":"Access-Accept","latency_ms":1.0})",
        R"({"request":1,"response":null,"result":"unanswered","identifier":5,"transmissions":1,
            "latency_ms":null,"latency_last_ms":null})"},
       "Transactions: 1 answered, 1 unanswered, 0 retransmissions, 0 duplicate responses, 0 unmatched; "
       "latency p50 1.000 ms, p95 1.000 ms, p99 1.000 ms, max 1.000 ms"},
  };
  // All cases share one file name; each Write replaces the previous capture.
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir.Write("case.pcap", Capture(c.sent));

    // In the json format there is one record per packet, compared key by key through
    // TransactionKeys.
    auto json = Read(file, {"--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto records = JsonLines(json.out);
    // Copies are still listed as packets: in the duplicate case four records come out, the second
    // 4999 µs after the first, inside the default 5 ms window, yet the transaction has one
    // transmission.
    ASSERT_EQ(records.size(), c.packets.size()) << json.out;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(TransactionKeys(records[i]), nlohmann::json::parse(c.packets[i])) << "packet " << i + 1;
    }
    // Both formats must print the same summary line, checked again below.
    EXPECT_EQ(ThirdSummaryLine(json.err), c.summary) << json.err;

    // The transactions format gives one JSON line per transaction in the order they end; only the
    // keys a case names are compared, and all others are checked for presence only.
    auto listed = Read(file, {"--format", "transactions"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto transactions = JsonLines(listed.out);
    // An unmatched answer forms no transaction, so that case expects none; an unanswered request
    // ends only with the file, so it comes after the answered one.
    ASSERT_EQ(transactions.size(), c.transactions.size()) << listed.out;
    for (size_t i = 0; i < transactions.size(); ++i) {
      const auto want = nlohmann::json::parse(c.transactions[i]);
      for (const auto& [key, value] : want.items()) {
        EXPECT_EQ(transactions[i][key], value) << "transaction " << i + 1 << ", " << key << ": " << listed.out;
      }
      // Every line has every key, and its request's time is the packet's.
      for (const char* key :
           {"request", "response", "code", "result", "client", "server", "identifier", "user", "calling_station_id",
            "nas_ip", "reply_message", "transmissions", "first_seen", "latency_ms", "latency_last_ms"}) {
        EXPECT_TRUE(transactions[i].contains(key)) << key << " in " << transactions[i].dump();
      }
      // request is a 1-based packet number, so records[request - 1] is its packet and first_seen
      // must equal that packet's timestamp.
      const auto request = transactions[i]["request"].get<size_t>();
      ASSERT_LE(request, records.size());
      EXPECT_EQ(transactions[i]["first_seen"], records[request - 1]["timestamp"]);
    }
    EXPECT_EQ(ThirdSummaryLine(listed.err), c.summary) << listed.err;
  }
}

// One capture with a packet of every kind: numbers 1-13.
std::vector<Sent> Mixed() {
  // The answered latencies are 12.345, 1020.5, 30 and 150 ms; by nearest rank over these four, p50
  // is the 2nd sorted value, 30, and p95 the 4th, 1020.5, as the filter test's summary expects.
  return {
      {0, true, AccessRequest(1, 0xa1, "alice")},        // 1
      {12345, false, Answer(2, 1)},                      // 2: answers 1 in 12.345 ms
      {100000, true, AccessRequest(2, 0xa2, "bob")},     // 3
      {1100000, true, AccessRequest(2, 0xa2, "bob")},    // 4: retransmission of 3
      {1120500, false, Answer(2, 2)},                    // 5: 1020.5 ms, 20.5 from the last
      {1200000, true, AccessRequest(3, 0xa3, "carol")},  // 6
      {1201000, true, AccessRequest(3, 0xa3, "carol")},  // 7: duplicate of 6
      {1300000, true, AccessRequest(3, 0xb3, "carol")},  // 8: reuses the identifier of 6
      {1330000, false, Answer(2, 3)},                    // 9: answers 8, the newer, in 30 ms
      {1350000, false, Answer(3, 3)},                    // 10: answers 6 in 150 ms
      {1400000, false, Answer(2, 99)},                   // 11: unmatched
      {1500000, true, AccessRequest(4, 0xa4, "dave")},   // 12: never answered
      {1600000, false, Answer(2, 1)},                    // 13: duplicate response to 1
  };
}

// Numbers of the packets (json) or requests (transactions) a run listed.
std::vector<size_t> Listed(const ProcessResult& r, const char* key) {
  std::vector<size_t> numbers;
  // A record without the key counts as 0, so a missing number shows in the mismatch instead of
  // being skipped.
  for (const auto& record : JsonLines(r.out)) numbers.push_back(record.value(key, size_t{0}));
  return numbers;
}

TEST(Transactions, TheTextFormatNotesLatenciesAndCopiesOnThePacketLine) {
  TempDir dir;
  const auto file = dir.Write("mixed.pcap", Capture(Mixed()));
  // With no --format, the text format is used.
  auto r = Read(file, {});
  ASSERT_EQ(r.status, 0) << r.err;
  // The packet lines, in order (attribute lines are indented).
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    // Attribute lines begin with a space, so the remaining lines are the packet lines, numbered 1
    // to 13 in capture order.
    if (!line.empty() && line[0] != ' ') lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 13u) << r.out;
  // A note ends the packet line after two spaces; latencies have three decimals, and the answer to
  // a retransmitted request also gives the time from the last copy.
  const std::vector<std::pair<size_t, std::string>> endings = {
      {2, "  latency=12.345ms"},
      {4, "  [retransmission of #3]"},
      {5, "  latency=1020.500ms (20.500ms from the last retransmission)"},
      {7, "  [duplicate of #6]"},
      {8, "  [reuses the identifier of #6]"},
      {9, "  latency=30.000ms"},
      {10, "  latency=150.000ms"},
      {11, "  [unmatched answer]"},
      {13, "  [duplicate response to #1]"},
  };
  for (const auto& [number, ending] : endings) {
    EXPECT_TRUE(lines[number - 1].ends_with(ending)) << "packet " << number << ": " << lines[number - 1];
  }
  for (size_t number : {size_t{1}, size_t{3}, size_t{6}, size_t{12}}) {
    // A request line ends with its destination, the server's access port, and has no note after
    // it.
    EXPECT_TRUE(lines[number - 1].ends_with(":1812")) << "a request carries no note: " << lines[number - 1];
  }
}

TEST(Transactions, FilterFieldsSelectByWhatTheTrackerSaid) {
  TempDir dir;
  const auto file = dir.Write("mixed.pcap", Capture(Mixed()));
  // packet.latency alone selects answers that have a latency, so the unmatched #11 and the
  // duplicate response #13 fail it, while "<= 30" takes #9 at exactly 30 ms, which "< 30" leaves
  // out.
  struct FilterCase {
    std::string filter;
    std::string format;
    std::vector<size_t> listed;  // packet numbers (json), request numbers (transactions)
  } cases[] = {
      {"packet.retransmission", "json", {4}},
      {"packet.duplicate", "json", {7}},
      {"packet.unmatched", "json", {11}},
      {"packet.latency > 1000", "json", {5}},
      {"packet.latency < 30", "json", {2}},
      {"packet.latency <= 30", "json", {2, 9}},
      {"packet.latency", "json", {2, 5, 9, 10}},
      {"packet.type == Access-Accept && !packet.latency", "json", {11, 13}},
      // The transactions format lists a transaction when its request passes.
      {"packet.unanswered", "transactions", {12}},
      {"!packet.unanswered", "transactions", {1, 3, 8, 6}},
      {"User-Name == carol", "transactions", {8, 6}},
  };
  // In the transactions format the filter is tested on the request: "!packet.unanswered" gives 1,
  // 3, 8, 6, the order their answers 2, 5, 9, 10 came, and carol's copies 6 and 7 form one
  // transaction, so only 8 and 6 appear.
  for (const auto& c : cases) {
    auto r = Read(file, {"--format", c.format, "-f", c.filter});
    ASSERT_EQ(r.status, 0) << c.filter << ": " << r.err;
    // Listed reads "number" from packet records and "request" from transaction lines.
    EXPECT_EQ(Listed(r, c.format == "json" ? "number" : "request"), c.listed) << c.filter << ":\n" << r.out;
  }
  // The unanswered one, whole.
  auto r = Read(file, {"--format", "transactions", "-f", "packet.unanswered"});
  const auto only = JsonLines(r.out);
  ASSERT_EQ(only.size(), 1u) << r.out;
  EXPECT_EQ(only[0]["user"], "dave");
  EXPECT_EQ(only[0]["result"], "unanswered");
  // The unanswered transaction carries null response and latencies instead of leaving the keys
  // out.
  EXPECT_EQ(only[0]["response"], nullptr);
  EXPECT_EQ(only[0]["latency_ms"], nullptr);
  EXPECT_EQ(only[0]["latency_last_ms"], nullptr);
  // The summary counts every packet, not only those the filter passed: four answered, though only
  // one transaction is listed.
  EXPECT_EQ(ThirdSummaryLine(r.err),
            "Transactions: 4 answered, 1 unanswered, 1 retransmissions, 1 duplicate responses, 1 unmatched; "
            "latency p50 30.000 ms, p95 1020.500 ms, p99 1020.500 ms, max 1020.500 ms");
}

TEST(Transactions, TheConfigurationFileSetsTheTimeoutAndTheDuplicateWindow) {
  // A request, the same datagram 20 ms later, and an answer after three seconds.
  const std::vector<Sent> sent = {
      {0, true, AccessRequest(1, 0xa1)}, {20000, true, AccessRequest(1, 0xa1)}, {3000000, false, Answer(2, 1)}};
  // By default 20 ms is past the 5 ms window, so #2 is a retransmission and the answer is 3000 ms
  // from the first copy and 2980 from the last; a 2 s timeout closes the request before the
  // answer, leaving it unanswered and the answer unmatched; a 50 ms window makes #2 a duplicate,
  // so both latencies are 3000.
  struct ConfigCase {
    std::string name;
    std::string config;
    std::vector<std::string> packets;
    std::string summary;
  } cases[] = {
      {"the defaults: 10 s and 5 ms",
       "",
       {R"({"number":1})", R"({"number":2,"retransmission_of":1})",
        R"({"number":3,"response_to":1,"latency_ms":3000.0,"latency_last_ms":2980.0})"},
       "Transactions: 1 answered, 0 unanswered, 1 retransmissions, 0 duplicate responses, 0 unmatched; "
       "latency p50 3000.000 ms, p95 3000.000 ms, p99 3000.000 ms, max 3000.000 ms"},
      {"a timeout shorter than the answer took",
       "transactions:\n  timeout: 2s\n",
       {R"({"number":1})", R"({"number":2,"retransmission_of":1})", R"({"number":3,"unmatched":true})"},
       "Transactions: 0 answered, 1 unanswered, 1 retransmissions, 0 duplicate responses, 1 unmatched"},
      {"a duplicate window wide enough to take the second copy",
       "transactions:\n  timeout: 10s\n  duplicate_window: 50ms\n",
       {R"({"number":1})", R"({"number":2,"duplicate_of":1})",
        R"({"number":3,"response_to":1,"latency_ms":3000.0,"latency_last_ms":3000.0})"},
       "Transactions: 1 answered, 0 unanswered, 0 retransmissions, 0 duplicate responses, 0 unmatched; "
       "latency p50 3000.000 ms, p95 3000.000 ms, p99 3000.000 ms, max 3000.000 ms"},
  };
  TempDir dir;
  const auto file = dir.Write("late.pcap", Capture(sent));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty configuration gives the defaults; each case rewrites config.yaml before its run.
    const auto config = dir.Write("config.yaml", c.config);
    auto r = Read(file, {"--format", "json", "--config", config.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("WARN"), std::string::npos) << "the file is taken without complaint: " << r.err;
    const auto records = JsonLines(r.out);
    ASSERT_EQ(records.size(), c.packets.size()) << r.out;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(TransactionKeys(records[i]), nlohmann::json::parse(c.packets[i])) << "packet " << i + 1;
    }
    EXPECT_EQ(ThirdSummaryLine(r.err), c.summary) << r.err;
  }
}

// Nearest-rank percentiles over a hundred latencies, arriving out of order:
// exchange i takes 1 + (37 i mod 100) ms and as many microseconds.
TEST(Transactions, TheSummaryGivesNearestRankPercentilesOfTheLatencies) {
  std::vector<Sent> sent;
  for (int i = 0; i < 100; ++i) {
    // 37 and 100 share no factor, so 37·i mod 100 takes each value from 0 to 99 once: the
    // latencies are k × 1.001 ms for k = 1..100, in scrambled order.
    const int64_t ms = 1 + (37 * i) % 100;
    const auto id = static_cast<uint8_t>(i);
    // Requests are 200 ms apart and the longest answer comes after 100.1 ms, so no two exchanges
    // overlap; the identifier and the authenticator are both i, unique below 100.
    sent.push_back({i * 200000LL, true, AccessRequest(id, id)});
    sent.push_back({i * 200000LL + ms * 1001, false, Answer(2, id)});
  }
  TempDir dir;
  auto r = Read(dir.Write("hundred.pcap", Capture(sent)), {"--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(JsonLines(r.out).size(), 200u);
  // Nearest rank over 100 sorted values: p50 is the 50th, 50 × 1.001 = 50.050; p95 is 95.095; p99
  // is 99.099; and the max is 100.100.
  EXPECT_EQ(ThirdSummaryLine(r.err),
            "Transactions: 100 answered, 0 unanswered, 0 retransmissions, 0 duplicate responses, 0 unmatched; "
            "latency p50 50.050 ms, p95 95.095 ms, p99 99.099 ms, max 100.100 ms");
}

// Through the UDP mirror every datagram arrives from the mirroring host: a
// request and its answer pair by that host, the identifier and the request's
// family, and the transaction's client is that host.
TEST(Transactions, MirroredDatagramsPairBySenderIdentifierAndFamily) {
  // All four share identifier 5 and the sending host; the Accounting-Response and the
  // Access-Accept still each pair with the request of their own family.
  const std::vector<Bytes> datagrams = {AccessRequest(5, 0xa5), AccountingRequest(5, 0xc5, 0), Answer(5, 5, ""),
                                        Answer(2, 5)};
  for (const std::string format : {"json", "transactions"}) {
    SCOPED_TRACE(format);
    const int port = FreeUDPPort();
    Process run({"--listen", "127.0.0.1:" + std::to_string(port), "--headless", "--format", format}, kEnv);
    ASSERT_TRUE(run.WaitForStderr("UDP mirror receiver started")) << run.err();
    SendUDP(port, datagrams);
    // In json the wait is for the last datagram's record; in transactions it is for the
    // Access-Request line, since that transaction ends last.
    ASSERT_TRUE(run.WaitForStdout(format == "json" ? "Access-Accept" : "Access-Request")) << run.out();
    run.Signal(SIGINT);
    auto r = run.Wait();
    ASSERT_EQ(r.status, 0) << r.err;
    const auto records = JsonLines(r.out);
    if (format == "json") {
      ASSERT_EQ(records.size(), 4u) << r.out;
      EXPECT_EQ(records[2]["code"], "Accounting-Response");
      EXPECT_EQ(records[2]["response_to"], 2) << "the accounting answer pairs with the accounting request";
      EXPECT_EQ(records[3]["response_to"], 1) << "the Access-Accept with the Access-Request";
      for (const auto& answer : {records[2], records[3]}) {
        // Latencies come from live arrival times, so only their sign is fixed; with one
        // transmission, the time from the last copy equals the time from the first.
        EXPECT_GE(answer["latency_ms"].get<double>(), 0.0);
        EXPECT_EQ(answer["latency_last_ms"], answer["latency_ms"]);
      }
    } else {
      ASSERT_EQ(records.size(), 2u) << r.out;
      // The accounting answer came first; the client is the sending host.
      EXPECT_EQ(records[0]["code"], "Accounting-Request");
      EXPECT_EQ(records[1]["code"], "Access-Request");
      for (const auto& tx : records) {
        EXPECT_TRUE(tx["client"].get<std::string>().starts_with("127.0.0.1:")) << tx.dump();
        // The server is the address the receiver listens on, since every datagram was sent there.
        EXPECT_EQ(tx["server"], "127.0.0.1:" + std::to_string(port));
        EXPECT_EQ(tx["identifier"], 5);
        EXPECT_EQ(tx["transmissions"], 1);
      }
      EXPECT_EQ(records[0]["client"], records[1]["client"]) << "one sender";
    }
    // Only the counts are fixed; the live latency figures after "p50" vary from run to run.
    EXPECT_TRUE(ThirdSummaryLine(r.err).starts_with(
        "Transactions: 2 answered, 0 unanswered, 0 retransmissions, 0 duplicate responses, 0 unmatched; latency p50 "))
        << r.err;
  }
}

}  // namespace
}  // namespace vexlon::testing
