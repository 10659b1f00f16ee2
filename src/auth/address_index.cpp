#include "auth/address_index.hpp"

namespace vexlon::auth {

uint64_t AddressIndex::Hash(const util::IPAddr& address) {
  const auto words = address.Words();
  // The family tells an IPv4 address from the IPv6 address with the same
  // leading octets; the high bits of the product are the well-mixed ones.
  const uint64_t h = (words[0] ^ uint64_t{address.IsV4()}) * 0x9E3779B97F4A7C15ULL ^ words[1] * 0xC2B2AE3D27D4EB4FULL;
  return h ^ h >> 29;
}

uint32_t AddressIndex::Find(const util::IPAddr& address) const {
  if (slots_.empty()) return kNone;
  const size_t mask = slots_.size() - 1;
  for (size_t i = Hash(address) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.value == kNone) return kNone;
    if (slot.address == address) return slot.value;
  }
}

void AddressIndex::Insert(const util::IPAddr& address, uint32_t value) {
  if (2 * (size_ + 1) > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = Hash(address) & mask;
  while (slots_[i].value != kNone) i = (i + 1) & mask;
  slots_[i] = Slot{address, value};
  ++size_;
}

void AddressIndex::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
  size_ = 0;
  for (const Slot& slot : old) {
    if (slot.value != kNone) Insert(slot.address, slot.value);
  }
}

}  // namespace vexlon::auth
