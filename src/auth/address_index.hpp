#pragma once
// Addresses to small numbers (their places in a vector kept beside), for the
// ledger's per-packet lookups of a client and a server. Open addressing over
// a power-of-two table of the addresses' two words: a lookup is a multiply
// and a comparison or two, where std::unordered_map hashed byte by byte and
// took a division by a prime, twice a packet. Entries are never removed.
#include <cstdint>
#include <vector>

#include "util/ip.hpp"

namespace vexlon::auth {

class AddressIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // The number given to address, or kNone.
  uint32_t Find(const util::IPAddr& address) const;
  // Gives address the number value; it must not be in the index yet.
  void Insert(const util::IPAddr& address, uint32_t value);
  size_t Size() const { return size_; }

 private:
  struct Slot {
    util::IPAddr address;
    uint32_t value = kNone;  // kNone: empty
  };
  static uint64_t Hash(const util::IPAddr& address);
  void Grow();

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  size_t size_ = 0;
};

}  // namespace vexlon::auth
