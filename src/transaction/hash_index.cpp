#include "transaction/hash_index.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vexlon::transaction {
namespace {

constexpr size_t kInitialSlots = 64;

}  // namespace

Hasher& Hasher::AddBytes(std::span<const uint8_t> bytes) {
  const uint8_t* p = bytes.data();
  const size_t n = bytes.size();
  auto load32 = [](const uint8_t* at) {
    uint32_t v = 0;
    std::memcpy(&v, at, 4);
    return uint64_t{v};
  };
  auto load64 = [](const uint8_t* at) {
    uint64_t v = 0;
    std::memcpy(&v, at, 8);
    return v;
  };
  // Values hashed here are short (session ids, status types, addresses):
  // loads of fixed size that may overlap, no loop over single octets. The
  // length goes in too, so that "ab" and "ab\0" differ.
  if (n <= 8) {
    uint64_t word = 0;
    if (n >= 4) {
      word = load32(p) | load32(p + n - 4) << 32;
    } else if (n > 0) {
      word = uint64_t{p[0]} | uint64_t{p[n / 2]} << 8 | uint64_t{p[n - 1]} << 16;
    }
    return Add(word ^ (uint64_t{n} << 56));
  }
  size_t i = 0;
  for (; i + 8 < n; i += 8) Add(load64(p + i));
  return Add(load64(p + n - 8)).Add(n);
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
