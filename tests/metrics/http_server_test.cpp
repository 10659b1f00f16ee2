// The endpoint on a real loopback socket: what it serves and to whom, how it
// fails to start, and that a scraper sending garbage or holding its
// connection open leaves the others served.
#include "metrics/http_server.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/http_client.hpp"

namespace vexlon::metrics {
namespace {

using testing::FreeTCPPort;
using testing::HttpGet;

std::unique_ptr<HttpServer> Serve(std::atomic<int>* renders = nullptr) {
  auto server = HttpServer::Start("127.0.0.1:0", [renders](Format format) {
    if (renders != nullptr) ++*renders;
    return std::string(format == Format::OpenMetrics ? "open\n" : "text\n");
  });
  EXPECT_TRUE(server) << (server ? "" : server.error().Message());
  return server ? std::move(*server) : nullptr;
}

TEST(HttpServer, ServesMetricsInTheFormatAskedFor) {
  auto server = Serve();
  ASSERT_TRUE(server);
  ASSERT_NE(server->Port(), 0);
  struct Case {
    const char* method;
    const char* path;
    const char* headers;
    int status;
    const char* body;
    const char* content_type;
  };
  for (const Case& c : {
           Case{"GET", "/metrics", "", 200, "text\n", "text/plain; version=0.0.4; charset=utf-8"},
           Case{"GET", "/metrics", "Accept: application/openmetrics-text;version=1.0.0,text/plain;q=0.5\r\n", 200,
                "open\n", "application/openmetrics-text; version=1.0.0; charset=utf-8"},
           Case{"GET", "/", "", 404, nullptr, nullptr},
           Case{"GET", "/metrics/extra", "", 404, nullptr, nullptr},
           Case{"POST", "/metrics", "Content-Length: 0\r\n", 405, nullptr, nullptr},
       }) {
    auto got = HttpGet(server->Port(), c.path, c.headers, std::chrono::seconds(5), c.method);
    ASSERT_TRUE(got) << c.method << " " << c.path;
    EXPECT_EQ(got->status, c.status) << c.method << " " << c.path;
    if (c.body != nullptr) {
      EXPECT_EQ(got->body, c.body);
    }
    if (c.content_type != nullptr) {
      EXPECT_NE(got->headers.find(std::string("Content-Type: ") + c.content_type), std::string::npos) << got->headers;
    }
  }
}

TEST(HttpServer, RefusesAnAddressItCannotListenOn) {
  // A port someone else listens on.
  const testing::ListeningSocket held = testing::ListenOnLoopback();
  ASSERT_GE(held.fd, 0);
  const std::string in_use = "127.0.0.1:" + std::to_string(held.port);
  struct Case {
    std::string address;
    std::string message;
  };
  for (const Case& c :
       {Case{in_use, "metrics: " + in_use + ": address already in use"},
        // A documentation address no interface here has.
        Case{"192.0.2.1:9100", "metrics: 192.0.2.1:9100: cannot assign requested address"},
        Case{"127.0.0.1", "metrics: 127.0.0.1: "}, Case{"127.0.0.1:99999", "metrics: 127.0.0.1:99999: "}}) {
    auto server = HttpServer::Start(c.address, [](Format) { return std::string(); });
    ASSERT_FALSE(server) << c.address;
    EXPECT_EQ(server.error().Message().rfind(c.message, 0), 0u) << server.error().Message();
  }
  ::close(held.fd);
}

// Clients that misbehave: one sends bytes that are no HTTP, one opens a
// connection and sends nothing, one sends half a request and stops. A scrape
// beside them is answered at once.
TEST(HttpServer, AMisbehavingClientLeavesOthersServed) {
  std::atomic<int> renders{0};
  auto server = Serve(&renders);
  ASSERT_TRUE(server);
  const int garbage = testing::ConnectLoopback(server->Port());
  ASSERT_GE(garbage, 0);
  const std::string junk = std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + "\r\n\r\n";
  ASSERT_EQ(::send(garbage, junk.data(), junk.size(), MSG_NOSIGNAL), static_cast<ssize_t>(junk.size()));
  const int silent = testing::ConnectLoopback(server->Port());
  ASSERT_GE(silent, 0);
  const int half = testing::ConnectLoopback(server->Port());
  ASSERT_GE(half, 0);
  const std::string start = "GET /metrics HTTP/1.1\r\nHost: x\r\n";
  ASSERT_EQ(::send(half, start.data(), start.size(), MSG_NOSIGNAL), static_cast<ssize_t>(start.size()));

  // Garbage is closed at once, with no answer or an error.
  auto answer = testing::ReadUntilClosed(garbage, std::chrono::seconds(5));
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->empty() || answer->rfind("HTTP/1.1 4", 0) == 0) << *answer;

  for (int i = 0; i < 3; ++i) {
    auto got = HttpGet(server->Port(), "/metrics", "", std::chrono::seconds(2));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
  }
  EXPECT_EQ(renders.load(), 3);  // the half request was never answered
  ::close(garbage);
  ::close(silent);
  ::close(half);
}

}  // namespace
}  // namespace vexlon::metrics
