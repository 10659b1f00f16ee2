#pragma once
// The shared secrets of a run, by client address: the longest matching prefix
// of the overrides, else the default. A secret never leaves this book except
// as the key of a digest; errors name the offending address, never a value.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/ip.hpp"

namespace vexlon::auth {

class SecretBook {
 public:
  SecretBook() = default;
  // overrides: address or CIDR prefix (IPv4 or IPv6) to secret. An empty
  // default leaves clients outside the overrides without a secret. Keys that
  // are neither (a host name) cannot match a packet: they are left out and
  // named in ignored, when given.
  static SecretBook Make(std::string default_secret, const std::map<std::string, std::string>& overrides,
                         std::vector<std::string>* ignored = nullptr);

  // The secret of the client at address, or none.
  std::optional<std::string_view> Find(const std::optional<util::IPAddr>& address) const;
  bool Empty() const { return default_.empty() && levels_.empty(); }

 private:
  // An address cut to a prefix length: the IPv4 value in `low`, or the IPv6
  // address's two halves.
  struct Key {
    uint64_t high = 0;
    uint64_t low = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  // The overrides of one family and prefix length, by their masked address.
  // Looked up per packet: a configuration lists a secret per NAS, hundreds of
  // them, but in few prefix lengths, so a lookup costs one probe per length
  // rather than a comparison per override.
  struct Level {
    bool v4 = true;
    int bits = 0;
    std::unordered_map<Key, std::string, KeyHash> secrets;
    // The address cut to this level's length; none when its family cannot match.
    std::optional<Key> KeyOf(const util::IPAddr& address) const;
  };
  std::string default_;
  std::vector<Level> levels_;  // longest prefix first
};

}  // namespace vexlon::auth
