#include "auth/digest.hpp"

#include <nettle/hmac.h>
#include <nettle/md5.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexlon::auth {

// Nettle's contexts are plain structs: a digest allocates nothing, and
// md5_digest leaves the context ready for the next one.
struct Md5::State {
  md5_ctx ctx;
};

Md5::Md5() : state_(std::make_unique<State>()) { md5_init(&state_->ctx); }

Md5::~Md5() = default;

Digest Md5::Of(std::initializer_list<Bytes> parts) {
  Digest out{};
  for (Bytes part : parts) md5_update(&state_->ctx, part.size(), part.data());
  md5_digest(&state_->ctx, out.size(), out.data());
  return out;
}

struct HmacMd5::State {
  // A keyed context holds the digests of the padded key; hmac_md5_digest
  // leaves it keyed, so each key is set once. The most recently used first.
  struct Keyed {
    std::string key;
    hmac_md5_ctx ctx;
  };
  std::vector<Keyed> keyed;

  hmac_md5_ctx& For(Bytes key) {
    const std::string_view wanted(reinterpret_cast<const char*>(key.data()), key.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
      if (keyed[i].key != wanted) continue;
      if (i > 0) std::swap(keyed[0], keyed[i]);
      return keyed[0].ctx;
    }
    if (keyed.size() < kMaxKeys) {
      keyed.insert(keyed.begin(), Keyed{std::string(wanted), {}});
    } else {
      std::rotate(keyed.begin(), keyed.end() - 1, keyed.end());
      keyed[0].key = wanted;
    }
    hmac_md5_set_key(&keyed[0].ctx, key.size(), key.data());
    return keyed[0].ctx;
  }

  static constexpr size_t kMaxKeys = 16;
};

HmacMd5::HmacMd5() : state_(std::make_unique<State>()) {}

HmacMd5::~HmacMd5() = default;

Digest HmacMd5::Of(Bytes key, std::initializer_list<Bytes> parts) {
  Digest out{};
  hmac_md5_ctx& ctx = state_->For(key);
  for (Bytes part : parts) hmac_md5_update(&ctx, part.size(), part.data());
  hmac_md5_digest(&ctx, out.size(), out.data());
  return out;
}

}  // namespace vexlon::auth
