#include "buffer/ring_buffer.hpp"

#include <mutex>
#include <utility>

namespace vexlon::buffer {

size_t StoredBytes(const radius::Packet& packet) {
  // malloc keeps a size word before each block and rounds blocks to 16 bytes.
  constexpr size_t kAllocatorOverhead = 16;
  return packet.AllocationSize() + kAllocatorOverhead;
}

RingBuffer::RingBuffer(size_t capacity, size_t byte_budget)
    : packets_(capacity == 0 ? 1 : capacity), size_(packets_.size()), byte_budget_(byte_budget) {}

void RingBuffer::Add(PacketRef packet) {
  const int64_t n = head_.load(std::memory_order_relaxed);  // the only writer
  const auto cap = static_cast<int64_t>(size_);
  const size_t cost = packet ? StoredBytes(*packet) : 0;
  int64_t tail = tail_.load(std::memory_order_relaxed);
  size_t bytes = bytes_.load(std::memory_order_relaxed);
  {
    std::unique_lock lock(mu_);
    while (tail < n && (n - tail >= cap || bytes + cost > byte_budget_)) {
      PacketRef& oldest = packets_[static_cast<size_t>(tail % cap)];
      if (oldest) bytes -= StoredBytes(*oldest);
      dropped_.push_back(std::move(oldest));
      ++tail;
    }
    packets_[static_cast<size_t>(n % cap)] = std::move(packet);
    bytes += cost;
    bytes_.store(bytes, std::memory_order_relaxed);
    tail_.store(tail, std::memory_order_release);
    head_.store(n + 1, std::memory_order_release);
  }
  // Freeing many packets takes a while; walkers need not wait for it.
  dropped_.clear();
}

size_t RingBuffer::Len() const {
  const int64_t total = Count();
  return static_cast<size_t>(total - tail_.load(std::memory_order_acquire));
}

}  // namespace vexlon::buffer
