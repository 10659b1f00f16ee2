#pragma once
// Captures RADIUS live from a network interface ("any" for all of them) with
// libpcap. The kernel filters by the capture selection, so a busy link costs
// only the RADIUS traffic; frames are taken in batches from libpcap's ring.
#include <chrono>
#include <memory>
#include <string>

#include "capture/capture_selection.hpp"
#include "capture/pcap_handle.hpp"
#include "capture/source.hpp"

namespace vexlon::capture {

class PcapLive : public Source {
 public:
  // The kernel's capture buffer: room for a second of RADIUS at 100,000
  // packets a second while the reader is descheduled.
  static constexpr int kBufferBytes = 64 << 20;
  // The largest frame kept whole: a full-size IP packet.
  static constexpr int kSnapLength = 65535;
  // How long a frame may wait in the kernel's buffer before it is handed over.
  static constexpr auto kDeliveryDelay = std::chrono::milliseconds(50);

  explicit PcapLive(std::string iface, std::string selection = "")
      : iface_(std::move(iface)), selection_text_(std::move(selection)) {}

  std::string Name() const override { return "interface " + iface_; }
  // Opens the interface for capture. Fails with a message naming the missing
  // privilege (CAP_NET_RAW) when the process may not capture.
  util::Status Open() override;
  util::Status Start(std::stop_token stop, const radius::Decoder& decoder, PacketQueue& queue) override;
  std::string Type() const override { return "pcap"; }

 private:
  std::string iface_;
  std::string selection_text_;
  CaptureSelection selection_;
  PcapHandle handle_;
};

inline std::unique_ptr<Source> NewPcapLive(std::string iface, std::string selection = "") {
  return std::make_unique<PcapLive>(std::move(iface), std::move(selection));
}

}  // namespace vexlon::capture
