#include "auth/secret_book.hpp"

#include <algorithm>

namespace vexlon::auth {
namespace {

// The ordering of prefix lengths across families: an IPv4 prefix is as long
// as the IPv4-mapped IPv6 prefix it covers.
int Length(bool v4, int bits) { return v4 ? bits + 96 : bits; }

uint64_t HighBits(int bits) { return bits <= 0 ? 0 : bits >= 64 ? ~uint64_t{0} : ~uint64_t{0} << (64 - bits); }

uint64_t Load64(std::span<const uint8_t> bytes) {
  uint64_t v = 0;
  for (uint8_t b : bytes) v = v << 8 | b;
  return v;
}

}  // namespace

size_t SecretBook::KeyHash::operator()(const Key& k) const {
  // Addresses differ in their last bits: mix them into every bit a bucket
  // index takes.
  uint64_t h = (k.high ^ (k.low * 0x9e3779b97f4a7c15ULL)) + 0x632be59bd9b4e019ULL;
  h = (h ^ (h >> 31)) * 0xbf58476d1ce4e5b9ULL;
  return static_cast<size_t>(h ^ (h >> 29));
}

// IPv4 prefixes match IPv4 addresses and IPv4-mapped IPv6 addresses; IPv6
// prefixes only IPv6 addresses, as util::IPPrefix::Contains has it.
std::optional<SecretBook::Key> SecretBook::Level::KeyOf(const util::IPAddr& address) const {
  if (v4) {
    const std::optional<uint32_t> value = address.V4Value();
    if (!value) return std::nullopt;
    return Key{0, *value & (HighBits(bits) >> 32)};
  }
  if (!address.IsV6()) return std::nullopt;
  const std::span<const uint8_t> bytes = address.Bytes();
  return Key{Load64(bytes.first(8)) & HighBits(bits), Load64(bytes.subspan(8)) & HighBits(bits - 64)};
}

SecretBook SecretBook::Make(std::string default_secret, const std::map<std::string, std::string>& overrides,
                            std::vector<std::string>* ignored) {
  SecretBook book;
  book.default_ = std::move(default_secret);
  std::vector<std::pair<util::IPPrefix, const std::string*>> prefixes;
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
    prefixes.emplace_back(*prefix, &secret);
  }
  for (const auto& [prefix, secret] : prefixes) {
    const bool v4 = prefix.Addr().IsV4();
    auto level = std::find_if(book.levels_.begin(), book.levels_.end(),
                              [&](const Level& l) { return l.v4 == v4 && l.bits == prefix.Bits(); });
    if (level == book.levels_.end()) level = book.levels_.insert(book.levels_.end(), Level{v4, prefix.Bits(), {}});
    // Two keys for one prefix ("10.0.0.1" and "10.0.0.1/32"): the first in
    // the overrides' order holds.
    level->secrets.emplace(*level->KeyOf(prefix.Addr()), *secret);
  }
  // Longest first, so the first level that holds an address is its longest
  // match; of an IPv4 and an IPv6 prefix as long, the IPv4 one (the form an
  // IPv4-mapped address is written in).
  std::sort(book.levels_.begin(), book.levels_.end(), [](const Level& a, const Level& b) {
    const int a_length = Length(a.v4, a.bits);
    const int b_length = Length(b.v4, b.bits);
    return a_length != b_length ? a_length > b_length : a.v4 && !b.v4;
  });
  return book;
}

std::optional<std::string_view> SecretBook::Find(const std::optional<util::IPAddr>& address) const {
  if (address) {
    for (const Level& level : levels_) {
      const std::optional<Key> key = level.KeyOf(*address);
      if (!key) continue;
      if (auto found = level.secrets.find(*key); found != level.secrets.end()) return std::string_view(found->second);
    }
  }
  if (default_.empty()) return std::nullopt;
  return std::string_view(default_);
}

}  // namespace vexlon::auth
