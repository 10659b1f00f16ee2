#include "transaction/hash_index.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vexlon::transaction {
namespace {

constexpr size_t kInitialSlots = 64;

}  // namespace

Hasher& Hasher::AddBytes(std::span<const uint8_t> bytes) {
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, 8);
    Add(word);
  }
  // The last few octets, the first lowest, as a copy into the word would put
  // them on a little-endian machine. A loop: memcpy of a length not known at
  // compile time is a call into the C library, and most values hashed here
  // (session ids, status types, addresses) are all tail.
  uint64_t tail = 0;
  for (size_t j = 0; i + j < bytes.size(); ++j) tail |= uint64_t{bytes[i + j]} << (8 * j);
  // The length too: "ab" and "ab\0" differ.
  return Add(tail ^ (uint64_t{bytes.size()} << 56));
}

HashIndex::HashIndex() : slots_(kInitialSlots), mask_(kInitialSlots - 1) {}

void HashIndex::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.value != kNone) Place(slot.tag, slot.value);
  }
}

void HashIndex::Clear() {
  // All ones: every slot's value is kNone, which is all that makes a slot
  // empty (its tag is never read then). One memset, where filling slot by slot
  // cost the recent datagrams' index, cleared every hundred packets or so, a
  // good part of its upkeep.
  static_assert(kNone == UINT32_MAX && std::is_trivially_copyable_v<Slot>);
  std::memset(static_cast<void*>(slots_.data()), 0xff, slots_.size() * sizeof(Slot));
  size_ = 0;
}

void HashIndex::Erase(uint64_t hash, uint32_t value) {
  const uint32_t tag = TagOf(hash);
  size_t gap = tag & mask_;
  for (;; gap = (gap + 1) & mask_) {
    if (slots_[gap].value == kNone) return;  // not there
    if (slots_[gap].tag == tag && slots_[gap].value == value) break;
  }
  // Each entry after the gap, up to the next empty slot, moves into the gap
  // unless its own home lies cyclically after the gap (it would then be found
  // before reaching the gap's place).
  for (size_t next = (gap + 1) & mask_; slots_[next].value != kNone; next = (next + 1) & mask_) {
    const size_t home = slots_[next].tag & mask_;
    const bool stays = gap <= next ? (gap < home && home <= next) : (gap < home || home <= next);
    if (stays) continue;
    slots_[gap] = slots_[next];
    gap = next;
  }
  slots_[gap] = Slot{};
  --size_;
}

}  // namespace vexlon::transaction
