#pragma once
// The packets the main page lists: the store numbers of those that match, in
// the order they were stored. Only numbers: the store holds the packets, and
// a packet the store lets go of leaves the list too (Trim). So a list of a
// million matches is built by writing a million numbers, touching no packet
// (taking a reference writes to each one), and let go of as cheaply; and
// however long the run, the list never keeps a packet alive past the store.
//
// Rows are addressed two ways. An index counts from the oldest entry now held;
// a position counts from the first entry ever appended, so it stays with its
// entry while older ones are shed (index = position - Shed()).
#include <cstdint>
#include <deque>
#include <vector>

#include "radius/packet.hpp"

namespace vexlon::feed {

// A listed packet as readers get it: its store number, and the packet while
// the store holds it.
struct Listed {
  int64_t number = -1;
  radius::PacketRef packet;
};

class DisplayList {
 public:
  // Numbers ascend: each is above the last appended.
  void Append(int64_t number) { numbers_.push_back(number); }
  // Sheds the entries numbered below oldest: the store let go of them.
  void Trim(int64_t oldest);

  size_t Size() const { return numbers_.size(); }
  bool Empty() const { return numbers_.empty(); }
  int64_t At(size_t index) const { return numbers_[index]; }
  std::vector<int64_t> Numbers() const { return {numbers_.begin(), numbers_.end()}; }
  // The index of the entry with this store number, or -1. Numbers ascend
  // through the list, so this is a binary search.
  int64_t IndexOf(int64_t number) const;
  // Entries shed from the front since the list was made.
  uint64_t Shed() const { return shed_; }

 private:
  std::deque<int64_t> numbers_;
  uint64_t shed_ = 0;
};

}  // namespace vexlon::feed
