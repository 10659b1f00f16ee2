#pragma once
// Finds the UDP datagram in one captured frame: link layer, IPv4 or IPv6
// (extension headers skipped, fragments reassembled), then UDP. Pure: no I/O,
// no logging; whatever the frame holds, it answers with an outcome, never
// more than it can read.
#include <cstdint>
#include <span>
#include <string_view>

#include "capture/fragments.hpp"
#include "capture/link_type.hpp"
#include "util/ip.hpp"

namespace vexlon::capture {

struct UDPDatagram {
  util::IPAddr src_ip;
  util::IPAddr dst_ip;
  uint16_t src_port = 0;
  uint16_t dst_port = 0;
  // Valid until the parser is called again.
  std::span<const uint8_t> payload;
};

enum class FrameOutcome : uint8_t {
  kDatagram,         // a whole UDP datagram, perhaps reassembled
  kFragmentHeld,     // a fragment kept until its datagram is complete
  kNotUDP,           // not IP, or IP carrying something other than UDP
  kTruncated,        // the capture cut the frame before its datagram ended
  kMalformed,        // headers that contradict themselves or the frame
  kFragmentDropped,  // a fragment of a datagram given up (overlapping or too large)
  kUnsupportedLink,
};
inline constexpr size_t kFrameOutcomeKinds = 7;
std::string_view FrameOutcomeText(FrameOutcome outcome);

class FrameParser {
 public:
  explicit FrameParser(int32_t link_type) : link_type_(link_type) {}

  static bool Supports(int32_t link_type);
  // A short name of the link layer for log lines ("Ethernet", "Linux cooked v2").
  static std::string_view LinkName(int32_t link_type);

  // capture_nanos is the frame's capture time, which times out fragments.
  FrameOutcome Parse(std::span<const uint8_t> frame, int64_t capture_nanos, UDPDatagram& out);

  const FragmentReassembler& Fragments() const { return fragments_; }
  // Gives up fragments older than the timeout at capture time `now`.
  void ExpireFragments(int64_t now) { fragments_.Expire(now); }

 private:
  FrameOutcome ByEtherType(uint16_t ether_type, std::span<const uint8_t> rest, UDPDatagram& out);
  FrameOutcome IPv4(std::span<const uint8_t> packet, UDPDatagram& out);
  FrameOutcome IPv6(std::span<const uint8_t> packet, UDPDatagram& out);
  FrameOutcome IPv6Chain(uint8_t next, std::span<const uint8_t> data, bool reassembled, UDPDatagram& out);
  static FrameOutcome UDP(std::span<const uint8_t> segment, UDPDatagram& out);
  FrameOutcome Reassemble(const FragmentKey& key, const Fragment& fragment, std::span<const uint8_t>& whole,
                          uint8_t& next_header);

  int32_t link_type_;
  int64_t now_ = 0;
  FragmentReassembler fragments_;
};

}  // namespace vexlon::capture
