#include "buffer/ring_buffer.hpp"

#include <malloc.h>

#include <type_traits>
#include <utility>

namespace vexlon::buffer {

size_t StoredBytes(const radius::Packet& packet) {
  // What the allocator handed out: it rounds a request up to one of its size
  // classes (jemalloc's are up to a quarter apart), and glibc's malloc also
  // keeps a size word before each block.
  return ::malloc_usable_size(const_cast<radius::Packet*>(&packet)) + sizeof(size_t);
}

RingBuffer::RingBuffer(size_t capacity, size_t byte_budget)
    : size_(capacity == 0 ? 1 : capacity),
      packets_(std::allocator<PacketRef>().allocate(size_), FreeSlots{size_}),
      byte_budget_(byte_budget) {}

RingBuffer::~RingBuffer() {
  // Releasing a packet reads its count, long out of the cache by now: fetch
  // ahead, or a full store takes one memory miss per packet to let go.
  const auto built = static_cast<size_t>(std::min<int64_t>(Count(), static_cast<int64_t>(size_)));
  for (size_t i = 0; i < built; ++i) {
    if (i + kPrefetchAhead < built) {
      if (const auto* ahead = packets_[i + kPrefetchAhead].Get()) __builtin_prefetch(ahead, 1);
    }
    std::destroy_at(&packets_[i]);
  }
}

void RingBuffer::Place(int64_t n, PacketRef packet) {
  const auto cap = static_cast<int64_t>(size_);
  const size_t cost = packet ? StoredBytes(*packet) : 0;
  int64_t tail = tail_.load(std::memory_order_relaxed);
  size_t bytes = bytes_.load(std::memory_order_relaxed);
  while (tail < n && (n - tail >= cap || bytes + cost > byte_budget_)) {
    PacketRef& oldest = packets_[static_cast<size_t>(tail % cap)];
    if (oldest) bytes -= StoredBytes(*oldest);
    dropped_.push_back(std::move(oldest));
    ++tail;
  }
  if (n < cap) {
    std::construct_at(&packets_[static_cast<size_t>(n)], std::move(packet));
  } else {
    packets_[static_cast<size_t>(n % cap)] = std::move(packet);
  }
  bytes += cost;
  bytes_.store(bytes, std::memory_order_relaxed);
  tail_.store(tail, std::memory_order_release);
  head_.store(n + 1, std::memory_order_release);
}

template <class Ref>
int64_t RingBuffer::PlaceAll(std::span<Ref> packets) {
  const int64_t first = head_.load(std::memory_order_relaxed);  // the only writer
  {
    util::WriterLock lock(mu_);
    int64_t n = first;
    for (Ref& packet : packets) {
      if constexpr (std::is_const_v<Ref>) {
        Place(n++, packet);
      } else {
        Place(n++, std::move(packet));
      }
    }
  }
  // Freeing many packets takes a while; walkers need not wait for it.
  dropped_.clear();
  return first;
}

int64_t RingBuffer::Add(PacketRef packet) { return PlaceAll(std::span(&packet, 1)); }
int64_t RingBuffer::AddAll(std::span<const PacketRef> packets) { return PlaceAll(packets); }
int64_t RingBuffer::MoveIn(std::span<PacketRef> packets) { return PlaceAll(packets); }

PacketRef RingBuffer::Get(int64_t number) const {
  PacketRef found;
  GetAll(std::span(&number, 1), std::span(&found, 1));
  return found;
}

void RingBuffer::GetAll(std::span<const int64_t> numbers, std::span<PacketRef> out) const {
  const auto cap = static_cast<int64_t>(size_);
  for (size_t i = 0; i < numbers.size();) {
    util::ReaderLock lock(mu_);
    const int64_t tail = tail_.load(std::memory_order_relaxed);
    const int64_t head = head_.load(std::memory_order_relaxed);
    for (const size_t stop = std::min(numbers.size(), i + kBatch); i < stop; ++i) {
      const int64_t n = numbers[i];
      out[i] = n >= tail && n < head ? packets_[static_cast<size_t>(n % cap)] : PacketRef();
    }
  }
}

size_t RingBuffer::Len() const {
  const int64_t total = Count();
  return static_cast<size_t>(total - tail_.load(std::memory_order_acquire));
}

}  // namespace vexlon::buffer
