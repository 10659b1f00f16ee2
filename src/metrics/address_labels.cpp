/*
 * Gives address and port pairs small numeric ids for metric labels. IdOf returns a known pair's
 * id; while under the limit, it builds and stores the label text for a new pair. Otherwise it
 * returns 0, the "other" label, counting each refused pair once while the refused set has room.
 * Text maps an id back to its label.
 */
#include "metrics/address_labels.hpp"

#include <string_view>

namespace vexlon::metrics {
namespace {

// Caps refused_keys_: past 100000 distinct refused pairs, each repeat counts again.
constexpr size_t kMaxRemembered = 100000;

}  // namespace

size_t AddressLabels::KeyHash::operator()(const Key& k) const {
  const auto bytes = k.address.Bytes();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return std::hash<std::string_view>{}(text)*31 + k.port;
}

// Slot 0 of texts_ is "other", so the first known pair gets id 1.
AddressLabels::AddressLabels(size_t limit) : limit_(limit) { texts_.emplace_back(kOtherLabel); }

uint32_t AddressLabels::IdOf(const std::optional<util::IPAddr>& address, uint16_t port) {
  if (!address) return 0;
  const Key key{*address, port};
  if (auto it = ids_.find(key); it != ids_.end()) return it->second;
  if (ids_.size() >= limit_) {
    if (refused_keys_.size() < kMaxRemembered) {
      if (refused_keys_.emplace(key, true).second) ++refused_;
    } else {
      ++refused_;
    }
    return 0;
  }
  std::string text = address->ToString();
  // Port 0 means no port, and the text is the address alone. IPv6 text without a V4Value is
  // bracketed so its colons stay apart from the port's, as in [::1]:1812.
  if (port != 0)
    text = address->IsV6() && !address->V4Value() ? "[" + text + "]:" + std::to_string(port)
                                                  : text + ":" + std::to_string(port);
  const auto id = static_cast<uint32_t>(texts_.size());
  texts_.push_back(std::move(text));
  ids_.emplace(key, id);
  return id;
}

}  // namespace vexlon::metrics
