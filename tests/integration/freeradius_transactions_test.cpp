// Transactions of a real exchange: radclient asks FreeRADIUS 3 on loopback,
// tcpdump captures it as it happens, and vexlon reads the capture back. Every
// request is answered, after a real, positive time. A retransmission is made
// real too: radclient sends through a relay that loses the first copy of a
// request, so radclient itself sends it again and FreeRADIUS answers that copy.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/freeradius_server.hpp"
#include "support/json_lines.hpp"
#include "support/test_support.hpp"

namespace vexlon::testing {
namespace {

// Skip checks this exact path for execute permission before any test starts tcpdump, so the two
// uses must name the same program.
constexpr const char* kTcpdump = "/usr/bin/tcpdump";
// Loopback exchanges take well under a millisecond; a loaded machine running
// several builds may take far longer, but not this long.
constexpr double kGenerousMs = 5000;

// Captures `frames` UDP datagrams on lo matching the expression into a file:
// tcpdump ends by itself once it has them all.
class LoopbackCapture {
 public:
  LoopbackCapture(const std::filesystem::path& file, const std::string& expression, int frames) {
    // "-c" makes tcpdump exit by itself after that many packets. "-U" flushes each packet into the
    // file as it is written, "--immediate-mode" hands packets over without buffering, and "-n"
    // skips name lookups. Together they mean the file is complete once tcpdump has exited.
    tcpdump_ = Process::Program({kTcpdump, "-i", "lo", "--immediate-mode", "-U", "-n", "-c", std::to_string(frames),
                                 "-w", file.string(), expression});
    // Blocks for up to 5000 ms for tcpdump's "listening on" line. If the line never appears,
    // started_ stays false and the tests skip instead of sending traffic nobody records.
    started_ = tcpdump_->WaitForStderr("listening on", 5000);
  }
  bool Started() const { return started_; }
  // Waits for tcpdump to have taken every frame and ended.
  ProcessResult Wait() { return tcpdump_->Wait(20000); }

 private:
  // Owned tcpdump process: Wait goes through it, so it must outlive every call to Wait.
  std::unique_ptr<Process> tcpdump_;
  bool started_ = false;
};

// A UDP relay on 127.0.0.1 in front of a server port that loses the first
// datagram a client sends and passes on everything else, answers included.
class LossyRelay {
 public:
  // front_ is the address radclient is pointed at. back_ is connected to the server, so send on it
  // needs no address and recv on it only returns the server's datagrams. Both sockets bind port 0,
  // so the kernel picks the ports, and port_ is read back from front_ with getsockname.
  explicit LossyRelay(uint16_t server_port) {
    front_ = Bound(0);
    back_ = Bound(0);
    sockaddr_in server = Loopback(server_port);
    // Connecting a UDP socket fixes its peer; a connect failure throws before the thread exists,
    // so no relay runs half set up.
    if (::connect(back_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) throw std::runtime_error("connect");
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(front_, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(bound.sin_port);
    // The thread starts last because Relay reads front_ and back_, which must already be bound and
    // connected.
    thread_ = std::jthread([this](std::stop_token stop) { Relay(stop); });
  }
  ~LossyRelay() {
    // The thread is stopped and joined before the descriptors are closed, so Relay never polls or
    // reads a closed socket.
    thread_.request_stop();
    thread_.join();
    ::close(front_);
    ::close(back_);
  }
  // Copying is deleted because the thread holds this pointer and the object owns both descriptors.
  LossyRelay(const LossyRelay&) = delete;
  LossyRelay& operator=(const LossyRelay&) = delete;
  uint16_t port() const { return port_; }

 private:
  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
  }
  static int Bound(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
    return fd;
  }

  // Datagrams from the client are forwarded to the server, except the very first, which is
  // dropped. Answers from the server go back to the last client address seen. In the
  // retransmission test, radclient's first request is dropped, its copy after the one-second
  // timeout is forwarded, and FreeRADIUS's answer to that copy returns through front_.
  void Relay(const std::stop_token& stop) {
    sockaddr_in client{};
    bool lost_one = false;
    char buf[4096];
    while (!stop.stop_requested()) {
      pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
      // Short, so that the stop is seen soon.
      if (::poll(fds, 2, 50) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        socklen_t len = sizeof client;
        // recvfrom stores the sender in client, and the answer path replies to that address.
        const ssize_t n = ::recvfrom(front_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&client), &len);
        if (n > 0 && lost_one) (void)::send(back_, buf, static_cast<size_t>(n), 0);
        // The flag is set after the forwarding check, so the datagram that arrives while it is
        // still false is the one lost.
        lost_one = true;
      }
      if (fds[1].revents & POLLIN) {
        const ssize_t n = ::recv(back_, buf, sizeof buf, 0);
        if (n > 0)
          (void)::sendto(front_, buf, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
      }
    }
  }

  // Stay -1 until the constructor binds them; the destructor closes both.
  int front_ = -1;
  int back_ = -1;
  uint16_t port_ = 0;
  std::jthread thread_;
};

// Reads a capture file back through vexlon headless. ports is a comma-separated port list for
// --pcap-filter, for example "18120,18130". HOME points at the test's temp dir so the run does not
// see the invoking user's home, and TZ=UTC keeps timestamps independent of the machine. The run
// has a 10000 ms limit.
ProcessResult Read(const std::filesystem::path& capture, const std::string& ports, const std::string& format,
                   const std::filesystem::path& home) {
  return RunVexlon({"--read", capture.string(), "--pcap-filter", ports, "--headless", "--format", format}, 10000,
                   {"HOME=" + home.string(), "TZ=UTC"});
}

// Returns "" when FreeRADIUS and tcpdump are both usable, otherwise the reason for GTEST_SKIP. The
// FreeRADIUS reason wins when both are missing.
std::string Skip() {
  if (std::string missing = FreeRadiusServer::MissingReason(); !missing.empty()) return missing;
  if (::access(kTcpdump, X_OK) != 0) return "tcpdump is not installed (package tcpdump)";
  return "";
}

TEST(FreeRadiusTransactions, EveryRequestOfARealExchangeIsAnsweredAfterARealTime) {
  if (std::string why = Skip(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  FreeRadiusServer server(dir.path());
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;

  // Three Access-Requests and three Accounting-Requests, one radclient run each
  // way: radclient gives each request of a file its own identifier.
  constexpr int kEach = 3;
  // Each request ends in a blank line, which separates requests in a radclient file. The index i
  // makes every user and id distinct, so the records can be told apart.
  std::string access, accounting;
  for (int i = 0; i < kEach; ++i) {
    access += "User-Name = \"user" + std::to_string(i) + "\"\nUser-Password = \"secret\"\n" +
              "NAS-IP-Address = 192.0.2.1\nCalling-Station-Id = \"00-00-00-00-00-0" + std::to_string(i) + "\"\n\n";
    accounting += "User-Name = \"user" + std::to_string(i) + "\"\nAcct-Status-Type = Start\nAcct-Session-Id = \"s" +
                  std::to_string(i) + "\"\nNAS-IP-Address = 192.0.2.1\n\n";
  }
  const auto capture = dir.path() / "exchange.pcap";
  // Both the authentication and the accounting port are read back, for example "18120,18130" when
  // those are the server's ports.
  const std::string ports = std::to_string(server.auth_port()) + "," + std::to_string(server.port());
  LoopbackCapture tcpdump(
      capture, "udp port " + std::to_string(server.auth_port()) + " or udp port " + std::to_string(server.port()),
      4 * kEach);
  // A host without capture rights skips the test rather than failing it.
  if (!tcpdump.Started()) GTEST_SKIP() << "tcpdump cannot capture on lo here (needs CAP_NET_RAW)";
  ASSERT_TRUE(server.SendAuthentication(access, error)) << error;
  ASSERT_TRUE(server.SendAccounting(accounting, error)) << error;
  auto dumped = tcpdump.Wait();
  ASSERT_EQ(dumped.status, 0) << dumped.err;

  auto json = Read(capture, ports, "json", dir.path());
  ASSERT_EQ(json.status, 0) << json.err;
  const auto records = JsonLines(json.out);
  ASSERT_EQ(records.size(), 4u * kEach) << json.out;
  int answers = 0;
  for (const auto& record : records) {
    const std::string code = record["code"];
    if (code == "Access-Request" || code == "Accounting-Request") {
      // Every request went out once with its own identifier, so none may be marked as a
      // retransmission, a reused id or a duplicate.
      EXPECT_FALSE(record.contains("retransmission_of") || record.contains("reuses_id_of") ||
                   record.contains("duplicate_of"))
          << record.dump();
      continue;
    }
    ++answers;
    ASSERT_TRUE(record.contains("response_to")) << record.dump();
    // response_to is a 1-based record number, hence the minus one; at() throws on a number outside
    // the records rather than reading past them.
    const auto& request = records.at(record["response_to"].get<size_t>() - 1);
    EXPECT_EQ(request["identifier"], record["identifier"]);
    // The answer goes back to the port the request came from, so these two fields must match.
    EXPECT_EQ(request["src_port"], record["dst_port"]);
    EXPECT_EQ(request["code"], code == "Accounting-Response" ? "Accounting-Request" : "Access-Request");
    const double latency = record["latency_ms"];
    EXPECT_GT(latency, 0.0);
    EXPECT_LT(latency, kGenerousMs);
    // With a single transmission, the latency from the first copy and from the last copy are the
    // same figure.
    EXPECT_EQ(record["latency_last_ms"], record["latency_ms"]);
  }
  // Six answers plus the six requests skipped above make the twelve records checked earlier.
  EXPECT_EQ(answers, 2 * kEach);

  auto listed = Read(capture, ports, "transactions", dir.path());
  ASSERT_EQ(listed.status, 0) << listed.err;
  const auto transactions = JsonLines(listed.out);
  // One transaction per request: six.
  ASSERT_EQ(transactions.size(), 2u * kEach) << listed.out;
  for (const auto& tx : transactions) {
    EXPECT_EQ(tx["result"], tx["code"] == "Access-Request" ? "Access-Accept" : "Accounting-Response") << tx.dump();
    EXPECT_EQ(tx["transmissions"], 1);
    EXPECT_EQ(tx["nas_ip"], "192.0.2.1");
    EXPECT_TRUE(tx["user"].get<std::string>().starts_with("user")) << tx.dump();
    EXPECT_GT(tx["latency_ms"].get<double>(), 0.0);
    EXPECT_LT(tx["latency_ms"].get<double>(), kGenerousMs);
    // The server column is the address and port the request was sent to, so it depends on the
    // request type.
    EXPECT_EQ(tx["server"],
              "127.0.0.1:" + std::to_string(tx["code"] == "Access-Request" ? server.auth_port() : server.port()));
  }
  // Only the text up to "latency p50 " is matched, because the latency figures differ from run to
  // run.
  EXPECT_NE(listed.err.find("Transactions: 6 answered, 0 unanswered, 0 retransmissions, 0 duplicate responses, "
                            "0 unmatched; latency p50 "),
            std::string::npos)
      << listed.err;
}

TEST(FreeRadiusTransactions, ARetransmissionByRadclientIsTimedFromBothCopies) {
  if (std::string why = Skip(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  FreeRadiusServer server(dir.path());
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  // Sits in front of the authentication port only; the retransmission test sends no accounting.
  LossyRelay relay(server.auth_port());

  // The request, its copy after radclient's timeout, the answer to the copy.
  const auto capture = dir.path() / "retransmission.pcap";
  // Only the relay's port is captured, so the relay-to-FreeRADIUS hop, which uses the server's
  // port, stays out of the three expected frames.
  LoopbackCapture tcpdump(capture, "udp port " + std::to_string(relay.port()), 3);
  if (!tcpdump.Started()) GTEST_SKIP() << "tcpdump cannot capture on lo here (needs CAP_NET_RAW)";
  const auto request = dir.path() / "request";
  std::ofstream(request) << "User-Name = \"lossy\"\nUser-Password = \"secret\"\nNAS-IP-Address = 192.0.2.7\n";
  constexpr double kTimeoutS = 1;
  auto client =
      Process::Program({FreeRadiusServer::kClient, "-r", "3", "-t", std::to_string(kTimeoutS), "-f", request.string(),
                        "127.0.0.1:" + std::to_string(relay.port()), "auth", FreeRadiusServer::kSecret})
          ->Wait(20000);
  ASSERT_EQ(client.status, 0) << client.out << client.err;
  auto dumped = tcpdump.Wait();
  ASSERT_EQ(dumped.status, 0) << dumped.err;

  const std::string port = std::to_string(relay.port());
  auto json = Read(capture, port, "json", dir.path());
  ASSERT_EQ(json.status, 0) << json.err;
  const auto records = JsonLines(json.out);
  ASSERT_EQ(records.size(), 3u) << json.out;
  // Record 2 is the copy and points back to record 1, the first transmission.
  EXPECT_EQ(records[1]["retransmission_of"], 1) << json.out;
  EXPECT_EQ(records[2]["code"], "Access-Accept");
  // The answer is matched to the first copy, so latency_ms counts from the dropped request and
  // latency_last_ms from the copy.
  EXPECT_EQ(records[2]["response_to"], 1);
  const double first = records[2]["latency_ms"];
  const double last = records[2]["latency_last_ms"];
  // The copy went out once radclient's timeout had passed.
  EXPECT_GE(first - last, 0.9 * kTimeoutS * 1000) << json.out;
  EXPECT_GT(last, 0.0);
  EXPECT_LT(last, kGenerousMs);

  auto listed = Read(capture, port, "transactions", dir.path());
  ASSERT_EQ(listed.status, 0) << listed.err;
  const auto transactions = JsonLines(listed.out);
  ASSERT_EQ(transactions.size(), 1u) << listed.out;
  // Both copies belong to one transaction and are counted in it.
  EXPECT_EQ(transactions[0]["transmissions"], 2);
  EXPECT_EQ(transactions[0]["result"], "Access-Accept");
  EXPECT_EQ(transactions[0]["user"], "lossy");
  // The transaction list reports the same latencies as the per-packet answer record.
  EXPECT_EQ(transactions[0]["latency_ms"], records[2]["latency_ms"]);
  EXPECT_EQ(transactions[0]["latency_last_ms"], records[2]["latency_last_ms"]);
  EXPECT_NE(listed.err.find("Transactions: 1 answered, 0 unanswered, 1 retransmissions, 0 duplicate responses, "
                            "0 unmatched; latency p50 "),
            std::string::npos)
      << listed.err;
}

}  // namespace
}  // namespace vexlon::testing
