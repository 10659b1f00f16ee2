#pragma once
// The packet store: the newest packets of the run, in a fixed ring of slots
// reserved up front and filled in order. Slots are built as the ring first
// reaches them, so the memory behind a million of them is only touched as
// packets arrive and a short run does not pay for it. It is bounded twice: by
// the number of slots and by the bytes its packets take, because a sender
// chooses how large each packet is (one 4096-byte datagram of empty attributes
// decodes to some 68 KB). One thread adds; any thread may walk it meanwhile.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "radius/packet.hpp"
#include "util/mutex.hpp"

namespace vexlon::buffer {

using radius::PacketRef;

inline constexpr size_t kDefaultCapacity = 1000000;
inline constexpr size_t kDefaultByteBudget = size_t{1} << 30;  // 1 GiB

// What one held packet costs the budget: its allocation and the allocator's
// bookkeeping around it.
size_t StoredBytes(const radius::Packet& packet);

class RingBuffer {
 public:
  explicit RingBuffer(size_t capacity, size_t byte_budget = kDefaultByteBudget);
  ~RingBuffer();
  RingBuffer(const RingBuffer&) = delete;
  RingBuffer& operator=(const RingBuffer&) = delete;

  // Appends a packet, dropping the oldest ones while the slots are full or the
  // held packets would take more than the byte budget. The newest packet is
  // always kept. Only one thread adds. Returns the packet's number: packets are
  // numbered from 0 in the order they are added, and a number stays with its
  // packet, so it names the packet wherever the packet is listed.
  int64_t Add(PacketRef packet);
  // Appends copies of the packets' references in order, under one hold of
  // the lock, so a writer that takes packets in bursts waits for walkers once
  // per burst rather than once per packet. Returns the first one's number.
  int64_t AddAll(std::span<const PacketRef> packets);
  // The same, the references moved in rather than copied: for a writer that
  // has no more use for them.
  int64_t MoveIn(std::span<PacketRef> packets);

  // Calls visit(position, packet) for every held packet from oldest to newest;
  // position counts the packets visited so far. Returning false stops the walk.
  // Packets added after the walk began are not visited, nor are packets the
  // writer drops while the walk is under way. Visitors run with the store's
  // lock held shared, a batch at a time: they must be quick (no I/O, no
  // waiting), and must not add to the store; a visitor that keeps a packet
  // copies its reference.
  template <class Visitor>
  void ForEach(Visitor&& visit) const;

  // Calls visit(number, packet) for every held packet numbered `first` or
  // later, oldest first, up to the packets added before the walk began.
  // Returning false stops the walk. Returns the number the walk ended before
  // (Count() when it began), so a later walk can go on from there.
  template <class Visitor>
  int64_t ForEachSince(int64_t first, Visitor&& visit) const {
    return ForEachBetween(first, INT64_MAX, std::forward<Visitor>(visit));
  }
  // As ForEachSince, but only up to the packet numbered end - 1 (the walk
  // ends before end, or before Count() when it began if that comes first).
  // Several threads may walk parts of the store at once. ahead(packet) is
  // called a few packets before each is visited, once its header and first
  // attributes are fetched: there the visitor asks for what else it will read
  // (filter::Filter::Prefetch).
  template <class Visitor, class Ahead = void (*)(const radius::Packet&)>
  int64_t ForEachBetween(
      int64_t first, int64_t end, Visitor&& visit, Ahead&& ahead = [](const radius::Packet&) {}) const;

  // Packets ever added, and packets held now.
  int64_t Count() const { return head_.load(std::memory_order_acquire); }
  // The number of the oldest packet held (Count() when none is).
  int64_t Oldest() const { return tail_.load(std::memory_order_acquire); }
  // The held packet with this number, or none once the store let it go (or
  // before it was added).
  PacketRef Get(int64_t number) const;
  // Get for each number, under one hold of the lock per batch.
  void GetAll(std::span<const int64_t> numbers, std::span<PacketRef> out) const;
  size_t Len() const;
  size_t Capacity() const { return size_; }
  // What the held packets cost (StoredBytes), and the most they may cost.
  size_t Bytes() const { return bytes_.load(std::memory_order_relaxed); }
  size_t ByteBudget() const { return byte_budget_; }

 private:
  // A walk visits slots in small batches under the read lock, so the writer
  // never waits for more than one batch.
  static constexpr size_t kBatch = 256;
  static constexpr size_t kPrefetchAhead = 12;
  static constexpr size_t kVisitAhead = kPrefetchAhead / 2;

  struct FreeSlots {
    void operator()(PacketRef* slots) const { std::allocator<PacketRef>().deallocate(slots, size); }
    size_t size;
  };

  // Slots below min(Count(), Capacity()) hold a PacketRef; the rest is raw memory.
  const size_t size_;
  // The slots: changed under mu_, copied out under it shared.
  std::unique_ptr<PacketRef[], FreeSlots> packets_;
  const size_t byte_budget_;
  std::atomic<int64_t> head_{0};  // number of the next packet
  std::atomic<int64_t> tail_{0};  // number of the oldest packet held
  std::atomic<size_t> bytes_{0};
  // Stores one packet; the caller holds the lock exclusively.
  void Place(int64_t n, PacketRef packet) REQUIRES(mu_);
  // Stores packets numbered from the next one on, in one hold of the lock,
  // then frees what was dropped; moves the references unless they are const.
  template <class Ref>
  int64_t PlaceAll(std::span<Ref> packets);

  // Packets dropped by one Add, released after the lock is given up. The
  // adding thread's alone.
  std::vector<PacketRef> dropped_;
  // Held to change slots, shared to copy them out. The writer goes first:
  // several threads walking by turns must not keep it out for a whole walk.
  mutable util::SharedMutex mu_{util::SharedMutex::Prefer::Writer};
};

template <class Visitor>
void RingBuffer::ForEach(Visitor&& visit) const {
  size_t position = 0;
  ForEachSince(0, [&](int64_t, const PacketRef& packet) { return visit(position++, packet); });
}

template <class Visitor, class Ahead>
int64_t RingBuffer::ForEachBetween(int64_t first, int64_t end, Visitor&& visit, Ahead&& ahead) const {
  const int64_t total = std::min(end, head_.load(std::memory_order_acquire));
  const auto cap = static_cast<int64_t>(size_);
  int64_t n = std::max(total > cap ? total - cap : 0, first);
  while (n < total) {
    // A batch at a time under the lock, shared: the writer waits for one
    // batch at most, and no reference is taken (taking one writes to every
    // packet walked, matching or not).
    util::ReaderLock lock(mu_);
    // What the writer dropped meanwhile is gone; its slots hold newer packets.
    n = std::max(n, tail_.load(std::memory_order_relaxed));
    const int64_t stop = std::min<int64_t>(total, n + static_cast<int64_t>(kBatch));
    // One division per batch: the slot index then just steps and wraps.
    size_t slot = static_cast<size_t>(n % cap);
    size_t far = (slot + kPrefetchAhead) % size_;
    size_t near = (slot + kVisitAhead) % size_;
    for (int64_t i = n; i < stop; ++i) {
      // Visitors read the packet's header and first attributes: fetch them
      // ahead, so the walk is not bound by one memory miss per packet.
      if (i + static_cast<int64_t>(kPrefetchAhead) < total) {
        if (const auto* p = reinterpret_cast<const char*>(packets_[far].Get())) {
          __builtin_prefetch(p);
          __builtin_prefetch(p + 64);
          __builtin_prefetch(p + 128);
          __builtin_prefetch(p + 192);
        }
      }
      if (++far == size_) far = 0;
      if (i + static_cast<int64_t>(kVisitAhead) < total) {
        if (const radius::Packet* p = packets_[near].Get()) ahead(*p);
      }
      if (++near == size_) near = 0;
      const PacketRef& packet = packets_[slot];
      if (++slot == size_) slot = 0;
      if (packet && !visit(i, packet)) return total;
    }
    n = stop;
  }
  return total;
}

}  // namespace vexlon::buffer
