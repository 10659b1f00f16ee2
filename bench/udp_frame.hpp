#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/frames.hpp"

namespace vexlon::bench {

// One UDP datagram over IPv4 on Ethernet, at at_us microseconds (Unix time).
inline testing::CapturedFrame UDPFrame(int64_t at_us, const std::string& src, uint16_t src_port, const std::string& dst,
                                       uint16_t dst_port, const std::vector<uint8_t>& payload) {
  return {at_us / 1000000, static_cast<uint32_t>(at_us % 1000000),
          testing::Ethernet(0x0800, testing::UDPv4(src, src_port, dst, dst_port, payload))};
}

}  // namespace vexlon::bench
