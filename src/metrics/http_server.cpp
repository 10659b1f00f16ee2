#include "metrics/http_server.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture/udp_mirror.hpp"
#include "util/system_error.hpp"

namespace vexlon::metrics {
namespace {

// Scrapers reconnect or keep one connection; a few dozen is plenty, and a
// client that opens more is refused rather than served at others' cost.
constexpr unsigned kMaxConnections = 32;
// A connection idle this long (a request never finished, or kept open with
// nothing asked) is closed.
constexpr unsigned kIdleTimeoutSeconds = 10;
// Request headers and the like, per connection.
constexpr size_t kConnectionMemory = 32 * 1024;

util::Error Failed(std::string_view address, std::string_view what, int err) {
  return util::Error(
      fmt::format("metrics: {}: {}", address,
                  what.empty() ? util::SystemError(err).Message() : util::SystemError(what, err).Message()));
}

MHD_Result Reply(MHD_Connection* connection, unsigned status, std::string body, std::string_view content_type) {
  auto* copy = new std::string(std::move(body));
  MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
      copy->size(), copy->data(), [](void* cls) { delete static_cast<std::string*>(cls); }, copy);
  if (response == nullptr) {
    delete copy;
    return MHD_NO;
  }
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, std::string(content_type).c_str());
  const MHD_Result queued = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  return queued;
}

}  // namespace

util::Result<std::unique_ptr<HttpServer>> HttpServer::Start(std::string_view address, Render render) {
  auto resolved = capture::ResolveUDPAddress(address);
  if (!resolved) return util::Fail(fmt::format("metrics: {}: {}", address, resolved.error().Message()));
  // No host: every address, IPv6 and IPv4 alike.
  sockaddr_storage ss{};
  socklen_t len = 0;
  int family = AF_INET6;
  if (resolved->ip && resolved->ip->IsV4()) {
    family = AF_INET;
    auto& sin = reinterpret_cast<sockaddr_in&>(ss);
    sin.sin_family = AF_INET;
    sin.sin_port = htons(resolved->port);
    std::memcpy(&sin.sin_addr, resolved->ip->Bytes().data(), 4);
    len = sizeof sin;
  } else {
    auto& sin6 = reinterpret_cast<sockaddr_in6&>(ss);
    sin6.sin6_family = AF_INET6;
    sin6.sin6_port = htons(resolved->port);
    if (resolved->ip) std::memcpy(&sin6.sin6_addr, resolved->ip->Bytes().data(), 16);
    len = sizeof sin6;
  }
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return util::Fail(Failed(address, "socket", errno));
  const int one = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (family == AF_INET6 && !resolved->ip) {
    const int zero = 0;
    (void)::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(fd, 64) != 0) {
    const int err = errno;
    ::close(fd);
    return util::Fail(Failed(address, "", err));
  }
  sockaddr_storage bound{};
  socklen_t bound_len = sizeof bound;
  uint16_t port = resolved->port;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bound_len) == 0) {
    port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                            : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
  }

  std::unique_ptr<HttpServer> server(new HttpServer(std::move(render), port));
  // Ours until the daemon starts with it; a daemon that failed to start may
  // have closed it already, so then it is left to the process's end.
  server->listen_fd_ = fd;
  auto handler = [](void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                    const char*, size_t* upload_size, void** state) -> MHD_Result {
    auto* self = static_cast<HttpServer*>(cls);
    // A first call per request, before any body: answer on it; a body a
    // scraper should not send is dropped unread.
    if (*state == nullptr) *state = self;
    *upload_size = 0;
    const std::string_view m(method);
    if (m != MHD_HTTP_METHOD_GET && m != MHD_HTTP_METHOD_HEAD) {
      return Reply(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET\n", "text/plain; charset=utf-8");
    }
    if (std::string_view(url) != "/metrics") {
      return Reply(connection, MHD_HTTP_NOT_FOUND, "vexlon serves /metrics\n", "text/plain; charset=utf-8");
    }
    const char* accept = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT);
    const Format format = FormatFor(accept != nullptr ? accept : "");
    return Reply(connection, MHD_HTTP_OK, self->render_(format), ContentType(format));
  };
  server->daemon_ = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, +handler,
                                     server.get(), MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_CONNECTION_LIMIT,
                                     kMaxConnections, MHD_OPTION_CONNECTION_TIMEOUT, kIdleTimeoutSeconds,
                                     MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_END);
  if (server->daemon_ == nullptr) {
    server->listen_fd_ = -1;
    return util::Fail(fmt::format("metrics: {}: the HTTP server did not start", address));
  }
  server->listen_fd_ = -1;  // the daemon's now: it closes it when stopped
  return server;
}

HttpServer::~HttpServer() {
  if (daemon_ != nullptr) MHD_stop_daemon(daemon_);
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

}  // namespace vexlon::metrics
