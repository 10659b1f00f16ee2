#pragma once
// Receives RADIUS datagrams that a switch mirror, a tap or a RADIUS server copies
// to a local UDP port, and decodes each into a packet. It only listens.
#include <string>

#include "capture/source.hpp"
#include "util/ip.hpp"

namespace vexlon::capture {

inline constexpr size_t kReceiveBufferSize = 4096;

class UDPMirror : public Source {
 public:
  explicit UDPMirror(std::string addr) : addr_(std::move(addr)) {}
  std::string Name() const override { return "UDP mirror " + addr_; }
  util::Status Start(std::stop_token stop, const radius::Decoder& decoder, PacketQueue& queue) override;
  std::string Type() const override { return "udpmirror"; }

 private:
  std::string addr_;
};

inline std::unique_ptr<Source> NewUDPMirror(std::string addr) { return std::make_unique<UDPMirror>(std::move(addr)); }

// A resolved "host:port", ":port" or "[v6]:port" (host names are looked up).
struct UDPAddress {
  std::optional<util::IPAddr> ip;  // none for an empty host
  uint16_t port = 0;
};
util::Result<UDPAddress> ResolveUDPAddress(std::string_view addr);

}  // namespace vexlon::capture
