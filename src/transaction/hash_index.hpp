#pragma once
// A flat index from 64-bit hashes to the places of entries in the tracker's
// tables, probed linearly. The tracker looks up every packet it sees: a
// node-based map costs an allocation per insert and a cache miss per node it
// walks, where this reads one or two cache lines and allocates only as it
// grows. Several entries may share a hash; the caller's match tells them
// apart. Erasing moves the entries behind the gap back into it, so no
// tombstones pile up and lookups stay short however long the run.
#include <cstdint>
#include <span>
#include <vector>

namespace vexlon::transaction {

// MurmurHash3's 64-bit finaliser: every bit of h moves every bit of the
// result, the low ones (which pick a slot) as much as the high ones.
inline uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// A few words hashed at once: each multiplied by its own odd constant, the
// products folded, then mixed. The multiplications run side by side, where a
// chain of them (Hasher) waits for each in turn: every packet is hashed so
// twice, on the path of everything after.
inline uint64_t HashWords(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e = 0) {
  return Mix((a * 0x9e3779b97f4a7c15ULL) ^ (b * 0xc2b2ae3d27d4eb4fULL) ^ (c * 0x165667b19e3779f9ULL) ^
             (d * 0xd6e8feb86659fd93ULL) ^ (e * 0xff51afd7ed558ccdULL) ^ 0x243f6a8885a308d3ULL);
}

// Mixes words and bytes into a hash whose low bits, which pick the slot, are
// as well mixed as its high ones.
class Hasher {
 public:
  Hasher() = default;
  Hasher& Add(uint64_t word) {
    h_ = (h_ ^ word) * 0x9e3779b97f4a7c15ULL;
    h_ ^= h_ >> 32;
    return *this;
  }
  Hasher& AddBytes(std::span<const uint8_t> bytes);
  uint64_t Done() const { return Mix(h_); }

 private:
  uint64_t h_ = 0x243f6a8885a308d3ULL;
};

class HashIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  HashIndex();

  // The first value stored under hash that match accepts, or kNone.
  template <class Match>
  uint32_t Find(uint64_t hash, const Match& match) const {
    const uint32_t tag = TagOf(hash);
    for (size_t i = tag & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.value == kNone) return kNone;
      if (slot.tag == tag && match(slot.value)) return slot.value;
    }
  }
  void Insert(uint64_t hash, uint32_t value) {
    // At most half full: a miss ends after a probe or two.
    if (2 * (size_ + 1) > slots_.size()) Grow();
    Place(TagOf(hash), value);
    ++size_;
  }
  // Removes the entry (hash, value), when there is one.
  void Erase(uint64_t hash, uint32_t value);
  // Removes every entry, keeping the room.
  void Clear();
  size_t Size() const { return size_; }

 private:
  // Eight bytes a slot, so that more of the index stays in the cache: half
  // the hash is kept, and it also picks the slot; the caller's match decides.
  struct Slot {
    uint32_t tag = 0;
    uint32_t value = kNone;
  };
  static uint32_t TagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
  void Place(uint32_t tag, uint32_t value) {
    size_t i = tag & mask_;
    while (slots_[i].value != kNone) i = (i + 1) & mask_;
    slots_[i] = Slot{tag, value};
  }
  void Grow();

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

}  // namespace vexlon::transaction
