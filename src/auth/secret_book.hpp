#pragma once
// The shared secrets of a run, by client address: the longest matching prefix
// of the overrides, else the default. A secret never leaves this book except
// as the key of a digest; errors name the offending address, never a value.
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
  bool Empty() const { return default_.empty() && overrides_.empty(); }

 private:
  struct Override {
    util::IPPrefix prefix;
    std::string secret;
  };
  std::string default_;
  std::vector<Override> overrides_;  // longest prefix first
};

}  // namespace vexlon::auth
