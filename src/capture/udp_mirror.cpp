#include "capture/udp_mirror.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "util/log.hpp"
#include "util/system_error.hpp"
#include "util/text.hpp"
#include "util/unique_fd.hpp"

namespace vexlon::capture {
namespace {

// Datagrams taken from the kernel per system call.
constexpr size_t kBatch = 64;
constexpr int kReceiveBufferBytes = 64 << 20;

util::Result<std::pair<std::string, std::string>> SplitHostPort(std::string_view addr) {
  auto missing_port = [&] { return util::Fail(fmt::format("address {}: missing port in address", addr)); };
  if (!addr.empty() && addr[0] == '[') {
    size_t close = addr.find(']');
    if (close == std::string_view::npos) return util::Fail(fmt::format("address {}: missing ']' in address", addr));
    if (close + 1 >= addr.size() || addr[close + 1] != ':') return missing_port();
    return std::pair{std::string(addr.substr(1, close - 1)), std::string(addr.substr(close + 2))};
  }
  size_t colon = addr.rfind(':');
  if (colon == std::string_view::npos) return missing_port();
  if (addr.substr(0, colon).find(':') != std::string_view::npos) {
    return util::Fail(fmt::format("address {}: too many colons in address", addr));
  }
  return std::pair{std::string(addr.substr(0, colon)), std::string(addr.substr(colon + 1))};
}

std::optional<util::IPAddr> FromSockaddr(const sockaddr_storage& ss, uint16_t& port) {
  if (ss.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&ss);
    port = ntohs(in->sin_port);
    return util::IPAddr::V4(reinterpret_cast<const uint8_t*>(&in->sin_addr));
  }
  if (ss.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&ss);
    port = ntohs(in6->sin6_port);
    auto ip = util::IPAddr::V6(reinterpret_cast<const uint8_t*>(&in6->sin6_addr));
    // A dual-stack socket reports IPv4 senders as IPv4-mapped addresses.
    if (auto v4 = ip.V4Value()) return util::IPAddr::V4(*v4);
    return ip;
  }
  port = 0;
  return std::nullopt;
}

// Opens the socket bound to the resolved address. With no host it listens on
// every local address, IPv6 and IPv4 alike, falling back to IPv4 alone.
util::Result<util::UniqueFd> Bind(const UDPAddress& a) {
  auto try_bind = [](int family, const sockaddr* sa, socklen_t len, bool dual) -> util::Result<util::UniqueFd> {
    util::UniqueFd fd(::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd) return util::Fail(util::SystemError("socket", errno));
    if (dual) {
      int off = 0;
      setsockopt(fd.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    // A large kernel buffer absorbs the moments the capture thread is not
    // running (the machine busy, the interface working): at 150,000 small
    // datagrams a second, 64 MiB hold about half a second. Past the system's
    // limit only a privileged process may go, so that is tried first.
    int rcvbuf = kReceiveBufferBytes;
    if (setsockopt(fd.Get(), SOL_SOCKET, SO_RCVBUFFORCE, &rcvbuf, sizeof rcvbuf) != 0) {
      setsockopt(fd.Get(), SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    }
    if (::bind(fd.Get(), sa, len) != 0) return util::Fail(util::SystemError("bind", errno));
    return fd;
  };
  if (!a.ip || (a.ip->IsUnspecified() && a.ip->IsV6())) {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(a.port);
    in6.sin6_addr = in6addr_any;
    auto fd = try_bind(AF_INET6, reinterpret_cast<sockaddr*>(&in6), sizeof in6, true);
    if (fd || a.ip) return fd;
  }
  if (!a.ip || a.ip->IsV4()) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(a.port);
    if (a.ip) std::memcpy(&in.sin_addr, a.ip->Bytes().data(), 4);
    return try_bind(AF_INET, reinterpret_cast<sockaddr*>(&in), sizeof in, false);
  }
  sockaddr_in6 in6{};
  in6.sin6_family = AF_INET6;
  in6.sin6_port = htons(a.port);
  std::memcpy(&in6.sin6_addr, a.ip->Bytes().data(), 16);
  return try_bind(AF_INET6, reinterpret_cast<sockaddr*>(&in6), sizeof in6, false);
}

// "host:port", IPv6 hosts in brackets.
std::string HostPort(const util::IPAddr& ip, uint16_t port) {
  return ip.IsV6() && !ip.V4Value() ? fmt::format("[{}]:{}", ip.ToString(), port)
                                    : fmt::format("{}:{}", ip.ToString(), port);
}

// The address the socket was given, port included: with port 0 the system
// chose it, and only this tells where to send.
std::optional<std::pair<util::IPAddr, uint16_t>> BoundAddress(int sock) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(sock, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return std::nullopt;
  uint16_t port = 0;
  auto ip = FromSockaddr(ss, port);
  if (!ip) return std::nullopt;
  return std::pair{*ip, port};
}

// Datagrams dropped undecoded, by reason; reported once when the receiver ends.
class DropCounts {
 public:
  void Add(radius::DecodeFailure reason) { ++counts_[static_cast<size_t>(reason)]; }

  void LogIfAny() const {
    uint64_t total = 0;
    std::string reasons;
    for (size_t i = 0; i < counts_.size(); ++i) {
      if (counts_[i] == 0) continue;
      total += counts_[i];
      if (!reasons.empty()) reasons += ", ";
      reasons += fmt::format("{}: {}", radius::DecodeFailureText(static_cast<radius::DecodeFailure>(i)), counts_[i]);
    }
    if (total == 0) return;
    util::log::Warn("Undecodable datagrams dropped", {{"count", std::to_string(total)}, {"reasons", reasons}});
  }

 private:
  std::array<uint64_t, radius::kDecodeFailureKinds> counts_{};
};

}  // namespace

util::Result<UDPAddress> ResolveUDPAddress(std::string_view addr) {
  auto parts = SplitHostPort(addr);
  if (!parts) return util::Fail(parts.error());
  auto& [host, port_text] = *parts;
  UDPAddress out;
  int port = 0;
  auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (port_text.empty()) {
    port = 0;
  } else if (ec != std::errc() || end != port_text.data() + port_text.size() || port < 0 || port > 65535) {
    // Service names ("radius-acct") resolve through the services database.
    servent* se = getservbyname(port_text.c_str(), "udp");
    if (se == nullptr) return util::Fail(fmt::format("lookup udp/{}: unknown port", port_text));
    port = ntohs(static_cast<uint16_t>(se->s_port));
  }
  out.port = static_cast<uint16_t>(port);
  if (host.empty()) return out;
  if (auto ip = util::IPAddr::Parse(host)) {
    out.ip = ip;
    return out;
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
  if (rc != 0 || res == nullptr) {
    return util::Fail(fmt::format("lookup {}: {}", host, rc == EAI_NONAME ? "no such host" : gai_strerror(rc)));
  }
  // Prefer an IPv4 address, as most RADIUS deployments are IPv4.
  for (int pass = 0; pass < 2 && !out.ip; ++pass) {
    for (addrinfo* ai = res; ai != nullptr; ai = ai->ai_next) {
      if (pass == 0 && ai->ai_family != AF_INET) continue;
      uint16_t ignored = 0;
      sockaddr_storage ss{};
      std::memcpy(&ss, ai->ai_addr, ai->ai_addrlen);
      out.ip = FromSockaddr(ss, ignored);
      if (out.ip) break;
    }
  }
  freeaddrinfo(res);
  return out;
}

util::Status UDPMirror::Start(std::stop_token stop, const radius::Decoder& decoder, PacketQueue& queue) {
  auto resolved = ResolveUDPAddress(addr_);
  if (!resolved) return util::Wrap("resolving listen address " + util::Quote(addr_), resolved.error());
  auto fd = Bind(*resolved);
  if (!fd) return util::Wrap("listening on " + addr_, fd.error());
  const util::UniqueFd sock = std::move(*fd);
  // A stop wakes the receive wait through this eventfd; without it a stop could
  // never end the loop, so the receiver does not start.
  const util::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return util::Wrap("listening on " + addr_, util::SystemError("eventfd", errno));
  auto bound = BoundAddress(sock.Get());
  const uint16_t dst_port = bound ? bound->second : resolved->port;
  if (bound) {
    util::log::Info("UDP mirror receiver started", {{"addr", addr_}, {"bound", HostPort(bound->first, dst_port)}});
  } else {
    util::log::Info("UDP mirror receiver started", {{"addr", addr_}});
  }

  std::optional<util::IPAddr> dst_ip = util::IPAddr::V4(0u);
  if (resolved->ip && !resolved->ip->IsUnspecified()) dst_ip = resolved->ip;
  DropCounts dropped;

  // Declared after `wake`, so it is deregistered (waiting for a call that is
  // running on the stopping thread) before the eventfd is closed: the callback
  // must never write to a closed, or worse a reused, descriptor.
  std::stop_callback waker(stop, [wake_fd = wake.Get()] {
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd, &one, sizeof one);
  });

  std::array<std::array<uint8_t, kReceiveBufferSize>, kBatch> buffers;
  std::array<iovec, kBatch> iov;
  std::array<mmsghdr, kBatch> msgs;
  std::array<sockaddr_storage, kBatch> senders;
  std::vector<radius::PacketRef> decoded;
  decoded.reserve(kBatch);
  util::Status result;
  while (!stop.stop_requested()) {
    pollfd fds[2] = {{sock.Get(), POLLIN, 0}, {wake.Get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      util::log::Warn("UDP read error", {{"error", util::SystemErrorText(errno)}});
      continue;
    }
    if (stop.stop_requested()) break;
    if (!(fds[0].revents & (POLLIN | POLLERR))) continue;
    for (size_t i = 0; i < kBatch; ++i) {
      iov[i] = {buffers[i].data(), buffers[i].size()};
      msgs[i] = {};
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
      msgs[i].msg_hdr.msg_name = &senders[i];
      msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
    }
    int got = ::recvmmsg(sock.Get(), msgs.data(), kBatch, MSG_DONTWAIT, nullptr);
    if (got < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      if (stop.stop_requested()) break;
      util::log::Warn("UDP read error", {{"error", util::SystemErrorText(errno)}});
      continue;
    }
    for (size_t i = 0; i < static_cast<size_t>(got); ++i) {
      size_t len = msgs[i].msg_len;
      if (len < radius::kMinPacketLength) {
        dropped.Add(radius::DecodeFailure::kPacketTooShort);
        if (health_ != nullptr) health_->CountUndecodable(radius::DecodeFailure::kPacketTooShort);
        continue;
      }
      uint16_t src_port = 0;
      auto src_ip = FromSockaddr(senders[i], src_port);
      auto packet = decoder.DecodeWithAddr({buffers[i].data(), len}, src_ip, src_port, dst_ip, dst_port);
      if (!packet) {
        if (const auto* problem = radius::DecodeProblemOf(packet.error())) {
          dropped.Add(problem->reason);
          if (health_ != nullptr) health_->CountUndecodable(problem->reason);
        }
        std::string src = src_ip ? HostPort(*src_ip, src_port) : std::string();
        util::log::Debug("failed to decode packet", {{"error", packet.error().Message()}, {"src", src}});
        continue;
      }
      if (recorder_ != nullptr && result) {
        if (auto st = recorder_->Record(**packet); !st) result = util::Fail(st.error());
      }
      decoded.push_back(std::move(*packet));
    }
    // The whole batch goes to the queue under one lock.
    if (!decoded.empty() && !queue.PushAll(decoded, stop)) break;
    if (recorder_ != nullptr && result) {
      if (auto st = recorder_->Flush(); !st) result = util::Fail(st.error());
    }
    if (!result) break;
  }
  dropped.LogIfAny();
  return result;
}

}  // namespace vexlon::capture
