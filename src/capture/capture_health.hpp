#pragma once
// What a source counts of the datagrams it could not hand on, for readers on
// other threads (the metrics endpoint): undecodable datagrams by reason, and
// what the kernel and the interface dropped where a live capture reports it.
// The source's thread is the only writer.
#include <array>
#include <atomic>
#include <cstdint>

#include "radius/decoder.hpp"

namespace vexlon::capture {

class CaptureHealth {
 public:
  void CountUndecodable(radius::DecodeFailure reason) {
    std::atomic<uint64_t>& c = undecodable_[static_cast<size_t>(reason)];
    c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  // The drop totals a live capture reports (pcap_stats), as they stand now.
  void SetDrops(uint64_t kernel, uint64_t interface) {
    kernel_drops_.store(kernel, std::memory_order_relaxed);
    interface_drops_.store(interface, std::memory_order_relaxed);
    reports_drops_.store(true, std::memory_order_release);
  }

  uint64_t Undecodable(radius::DecodeFailure reason) const {
    return undecodable_[static_cast<size_t>(reason)].load(std::memory_order_relaxed);
  }
  bool ReportsDrops() const { return reports_drops_.load(std::memory_order_acquire); }
  uint64_t KernelDrops() const { return kernel_drops_.load(std::memory_order_relaxed); }
  uint64_t InterfaceDrops() const { return interface_drops_.load(std::memory_order_relaxed); }

 private:
  std::array<std::atomic<uint64_t>, radius::kDecodeFailureKinds> undecodable_{};
  std::atomic<uint64_t> kernel_drops_{0};
  std::atomic<uint64_t> interface_drops_{0};
  std::atomic<bool> reports_drops_{false};
};

}  // namespace vexlon::capture
