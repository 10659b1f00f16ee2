#pragma once
// Label values for addresses, bounded: the first `limit` distinct addresses
// (or address and port pairs) each get a label value of their own, every
// later one counts as "other", so a sender that sprays source addresses can
// grow neither the process nor the monitoring system's series. The consumer's
// own; no lock.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/ip.hpp"

namespace vexlon::metrics {

inline constexpr std::string_view kOtherLabel = "other";
inline constexpr size_t kDefaultMaxAddresses = 1000;

class AddressLabels {
 public:
  // Id 0 is "other" (also an absent address); known addresses count from 1.
  explicit AddressLabels(size_t limit);

  uint32_t IdOf(const std::optional<util::IPAddr>& address, uint16_t port = 0);
  const std::string& Text(uint32_t id) const { return texts_[id]; }
  // Addresses seen past the limit, counted as "other".
  size_t Refused() const { return refused_; }

 private:
  struct Key {
    util::IPAddr address;
    uint16_t port = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };

  size_t limit_;
  std::unordered_map<Key, uint32_t, KeyHash> ids_;
  std::vector<std::string> texts_;
  size_t refused_ = 0;
  // Addresses already refused, so a repeat is not counted twice; bounded like
  // the rest (past it, repeats count again).
  std::unordered_map<Key, bool, KeyHash> refused_keys_;
};

}  // namespace vexlon::metrics
