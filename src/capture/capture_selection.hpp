#pragma once
// Which traffic a packet capture (an interface or a capture file) keeps: UDP
// to or from a list of ports, the RADIUS ports by default, or whatever a
// whole BPF expression selects. One setting (--pcap-filter, capture.pcap_filter)
// holds either: a list of port numbers, or else an expression.
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace vexlon::capture {

// Authentication and accounting (1812, 1813), their pre-RFC numbers (1645,
// 1646), and dynamic authorization, CoA and Disconnect (3799).
inline constexpr uint16_t kRadiusPorts[] = {1812, 1813, 1645, 1646, 3799};

class CaptureSelection {
 public:
  // The default: the RADIUS ports.
  CaptureSelection();
  // "" for the default; "1812, 1813,18120" for those ports; anything else is
  // taken as a BPF expression (checked when a capture compiles it).
  static util::Result<CaptureSelection> Parse(std::string_view setting);

  bool IsExpression() const { return !expression_.empty(); }
  const std::string& Expression() const { return expression_; }
  const std::vector<uint16_t>& Ports() const { return ports_; }

  // True when a datagram between these ports is kept. With an expression the
  // expression has already decided (libpcap applies it), so every datagram is.
  bool Accepts(uint16_t src_port, uint16_t dst_port) const {
    return IsExpression() || port_set_.test(src_port) || port_set_.test(dst_port);
  }

  // The kernel filter for a live capture. For a port list: the UDP datagrams
  // on those ports and every IP fragment after the first (which carries no
  // ports, so only reassembly tells whose it is), with or without VLAN tags.
  // with_vlan false gives the same without the VLAN branch, for link layers
  // where libpcap cannot express it.
  std::string KernelFilter(bool with_vlan) const;

 private:
  std::vector<uint16_t> ports_;
  std::bitset<65536> port_set_;
  std::string expression_;
};

}  // namespace vexlon::capture
