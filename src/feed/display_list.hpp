#pragma once
// The packets the main page lists, in the order they were stored, each with its
// store number. It is bounded as the store is, by count and by bytes, so neither
// a long run nor large packets keep evicted packets alive: the oldest listed
// packets are shed first, and the newest is always kept.
//
// Rows are addressed two ways. An index counts from the oldest entry now held;
// a position counts from the first entry ever appended, so it stays with its
// entry while older ones are shed (index = position - Shed()).
#include <cstdint>
#include <deque>

#include "radius/packet.hpp"

namespace vexlon::feed {

struct Listed {
  int64_t number = -1;  // the packet's store number
  radius::PacketRef packet;
};

class DisplayList {
 public:
  DisplayList(size_t max_count, size_t max_bytes) : max_count_(max_count), max_bytes_(max_bytes) {}

  void Append(int64_t number, radius::PacketRef packet);
  // As Append, with the packet's buffer::StoredBytes already known (a walk
  // that read the packet anyway), so the packet is not read again here.
  void Append(int64_t number, radius::PacketRef packet, size_t stored_bytes);

  size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  const Listed& At(size_t index) const { return entries_[index]; }
  // The index of the entry with this store number, or -1. Numbers ascend
  // through the list, so this is a binary search.
  int64_t IndexOf(int64_t number) const;
  // Entries shed from the front since the list was made.
  uint64_t Shed() const { return shed_; }
  size_t Bytes() const { return bytes_; }
  // An empty list with the same bounds.
  DisplayList EmptyLike() const { return DisplayList(max_count_, max_bytes_); }

 private:
  std::deque<Listed> entries_;
  size_t max_count_;
  size_t max_bytes_;
  size_t bytes_ = 0;  // buffer::StoredBytes of the listed packets
  uint64_t shed_ = 0;
};

}  // namespace vexlon::feed
