#include "buffer/ring_buffer.hpp"

#include <mutex>
#include <utility>

namespace vexlon::buffer {

RingBuffer::RingBuffer(size_t capacity) : packets_(capacity == 0 ? 1 : capacity), size_(packets_.size()) {}

void RingBuffer::Add(PacketRef packet) {
  const int64_t n = head_.fetch_add(1, std::memory_order_acq_rel);
  PacketRef old;
  {
    std::unique_lock lock(mu_);
    old = std::exchange(packets_[static_cast<size_t>(n % static_cast<int64_t>(size_))], std::move(packet));
  }
  // The replaced packet is released outside the lock.
}

size_t RingBuffer::Len() const {
  const int64_t total = Count();
  return static_cast<size_t>(std::min<int64_t>(total, static_cast<int64_t>(size_)));
}

}  // namespace vexlon::buffer
