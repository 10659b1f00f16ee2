#pragma once
// The places of a key's open transactions, oldest first. A key nearly always
// has one (a second comes only when a client reuses an identifier, or an
// accounting request is re-sent): that one is kept where the key is, so that
// pairing reads no other cache line to find it; more go in a vector made the
// first time a key needs one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vexlon::transaction {

class OpenPlaces {
 public:
  std::span<const uint32_t> All() const {
    return size_ <= 1 ? std::span<const uint32_t>(&one_, size_) : std::span<const uint32_t>(*many_);
  }
  bool Empty() const { return size_ == 0; }
  size_t Size() const { return size_; }
  void Add(uint32_t place) {
    if (size_ == 0) {
      one_ = place;
      size_ = 1;
    } else {
      AddToMany(place);
    }
  }
  // Removes place, when it is one of them.
  void Remove(uint32_t place) {
    if (size_ == 1) {
      if (one_ == place) size_ = 0;
    } else if (size_ > 1) {
      RemoveFromMany(place);
    }
  }
  void Clear() {
    size_ = 0;
    if (many_) many_->clear();
  }

 private:
  void AddToMany(uint32_t place);
  void RemoveFromMany(uint32_t place);

  uint32_t one_ = 0;  // the only one, while there is one
  uint32_t size_ = 0;
  std::unique_ptr<std::vector<uint32_t>> many_;  // all of them, while more than one
};

}  // namespace vexlon::transaction
