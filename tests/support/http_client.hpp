#pragma once
// A plain HTTP/1.1 client over a loopback socket, for tests of the metrics
// endpoint: one request, the whole answer read until the server closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace vexlon::testing {

struct HttpAnswer {
  int status = 0;
  std::string headers;  // the status line and headers, as sent
  std::string body;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
inline int FreeTCPPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  (void)::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  (void)::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// A socket listening on a TCP port of 127.0.0.1 chosen by the kernel, and
// that port: an address someone else holds. The caller closes the socket.
struct ListeningSocket {
  int fd = -1;
  int port = 0;
};
inline ListeningSocket ListenOnLoopback() {
  ListeningSocket taken;
  taken.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(taken.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(taken.fd, 1) != 0) return {};
  socklen_t len = sizeof a;
  (void)::getsockname(taken.fd, reinterpret_cast<sockaddr*>(&a), &len);
  taken.port = ntohs(a.sin_port);
  return taken;
}

// A connected TCP socket to 127.0.0.1:port, or -1.
inline int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the peer sends until it closes, or until timeout passes
// (then none).
inline std::optional<std::string> ReadUntilClosed(int fd, std::chrono::milliseconds timeout) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[65536];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) return got.empty() ? std::nullopt : std::optional<std::string>(got);
    if (n == 0) return got;
    got.append(buf, static_cast<size_t>(n));
  }
}

// GET path from 127.0.0.1:port with extra header lines ("Accept: ...\r\n");
// none when the connection or the answer fails within the timeout.
inline std::optional<HttpAnswer> HttpGet(int port, std::string_view path, std::string_view extra_headers = {},
                                         std::chrono::milliseconds timeout = std::chrono::seconds(5),
                                         std::string_view method = "GET") {
  const int fd = ConnectLoopback(port);
  if (fd < 0) return std::nullopt;
  std::string request = std::string(method) + " " + std::string(path) +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + std::string(extra_headers) + "\r\n";
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return std::nullopt;
  }
  auto raw = ReadUntilClosed(fd, timeout);
  ::close(fd);
  if (!raw) return std::nullopt;
  const size_t end = raw->find("\r\n\r\n");
  if (end == std::string::npos || raw->size() < 12) return std::nullopt;
  HttpAnswer answer;
  answer.headers = raw->substr(0, end);
  answer.body = raw->substr(end + 4);
  answer.status = std::atoi(raw->c_str() + 9);
  return answer;
}

// The value of the sample named exactly `series` (name and labels as
// exposed) in an exposition text; none when absent.
inline std::optional<double> SampleValue(std::string_view text, std::string_view series) {
  size_t at = 0;
  while (at < text.size()) {
    size_t eol = text.find('\n', at);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(at, eol - at);
    if (line.size() > series.size() && line.starts_with(series) && line[series.size()] == ' ') {
      return std::strtod(std::string(line.substr(series.size() + 1)).c_str(), nullptr);
    }
    at = eol + 1;
  }
  return std::nullopt;
}

}  // namespace vexlon::testing
