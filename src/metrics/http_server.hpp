#pragma once
// The /metrics endpoint, served by libmicrohttpd on its own polling thread.
//
// The listening socket is made and bound here, before the run starts, so an
// address in use or not bindable ends the run at startup with the system's
// reason. Connections are served one event at a time by that one thread:
// a scraper that sends garbage gets an error and is closed; one that holds
// its connection open is closed after a timeout, and the number of
// connections is bounded; neither touches the capture or the interface.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "metrics/exposition.hpp"
#include "util/error.hpp"

struct MHD_Daemon;

namespace vexlon::metrics {

class HttpServer {
 public:
  using Render = std::function<std::string(Format)>;

  // Listens on address ("host:port", ":port" for every address, "[v6]:port")
  // and serves render's text at /metrics. Errors read "metrics: <address>: <reason>".
  static util::Result<std::unique_ptr<HttpServer>> Start(std::string_view address, Render render);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The port it listens on (the system's choice for port 0).
  uint16_t Port() const { return port_; }

 private:
  HttpServer(Render render, uint16_t port) : render_(std::move(render)), port_(port) {}

  Render render_;
  uint16_t port_;
  MHD_Daemon* daemon_ = nullptr;
  int listen_fd_ = -1;
};

}  // namespace vexlon::metrics
