#include "auth/secret_book.hpp"

#include <algorithm>

namespace vexlon::auth {

SecretBook SecretBook::Make(std::string default_secret, const std::map<std::string, std::string>& overrides,
                            std::vector<std::string>* ignored) {
  SecretBook book;
  book.default_ = std::move(default_secret);
  for (const auto& [key, secret] : overrides) {
    std::optional<util::IPPrefix> prefix = util::IPPrefix::Parse(key);
    if (!prefix) {
      if (auto ip = util::IPAddr::Parse(key)) {
        prefix = util::IPPrefix::Parse(key + (ip->IsV4() ? "/32" : "/128"));
      }
    }
    if (!prefix) {
      if (ignored != nullptr) ignored->push_back(key);
      continue;
    }
    if (secret.empty()) continue;  // no secret: the default applies
    book.overrides_.push_back(Override{*prefix, secret});
  }
  // Longest first, so the first that contains an address is the longest match.
  std::stable_sort(book.overrides_.begin(), book.overrides_.end(), [](const Override& a, const Override& b) {
    const int a_bits = a.prefix.Addr().IsV4() ? a.prefix.Bits() + 96 : a.prefix.Bits();
    const int b_bits = b.prefix.Addr().IsV4() ? b.prefix.Bits() + 96 : b.prefix.Bits();
    return a_bits > b_bits;
  });
  return book;
}

std::optional<std::string_view> SecretBook::Find(const std::optional<util::IPAddr>& address) const {
  if (address) {
    for (const Override& o : overrides_) {
      if (o.prefix.Contains(*address)) return std::string_view(o.secret);
    }
  }
  if (default_.empty()) return std::nullopt;
  return std::string_view(default_);
}

}  // namespace vexlon::auth
