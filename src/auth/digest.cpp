#include "auth/digest.hpp"

// MD5_Init and its kin are deprecated in OpenSSL 3 but kept: see Md5::State.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/params.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexlon::auth {
namespace {

// OpenSSL 3 looks an algorithm up by name on every implicit fetch: fetched once.
EVP_MAC* FetchHmac() {
  static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  if (mac == nullptr) throw std::runtime_error("libcrypto offers no HMAC");
  return mac;
}

}  // namespace

// The plain digest through libcrypto's MD5 functions on a context of our
// own: EVP_DigestInit allocates and frees its state on every packet, which
// cost as much as the digest itself. (Deprecated in OpenSSL 3 in favour of
// EVP, and still part of it.)
struct Md5::State {
  MD5_CTX ctx;
};

Md5::Md5() : state_(std::make_unique<State>()) {}

Md5::~Md5() = default;

Digest Md5::Of(std::initializer_list<Bytes> parts) {
  Digest out{};
  MD5_Init(&state_->ctx);
  for (Bytes part : parts) MD5_Update(&state_->ctx, part.data(), part.size());
  MD5_Final(out.data(), &state_->ctx);
  return out;
}

struct HmacMd5::State {
  struct Keyed {
    std::string key;
    EVP_MAC_CTX* ctx = nullptr;
  };
  // The most recently used first.
  std::vector<Keyed> keyed;
  EVP_MAC_CTX* prototype = nullptr;  // digest set, no key

  EVP_MAC_CTX* For(Bytes key) {
    const std::string_view wanted(reinterpret_cast<const char*>(key.data()), key.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
      if (keyed[i].key != wanted) continue;
      if (i > 0) std::swap(keyed[0], keyed[i]);
      // A null key keeps the one set: the padded key's digests are reused.
      EVP_MAC_init(keyed[0].ctx, nullptr, 0, nullptr);
      return keyed[0].ctx;
    }
    EVP_MAC_CTX* ctx = nullptr;
    if (keyed.size() < kMaxKeys) {
      ctx = EVP_MAC_CTX_dup(prototype);
      if (ctx == nullptr) throw std::bad_alloc();
      keyed.insert(keyed.begin(), Keyed{std::string(wanted), ctx});
    } else {
      std::rotate(keyed.begin(), keyed.end() - 1, keyed.end());
      keyed[0].key = wanted;
      ctx = keyed[0].ctx;
    }
    // An empty key is a key too (HMAC pads it); OpenSSL wants a pointer for it.
    static constexpr uint8_t kNoKey = 0;
    EVP_MAC_init(ctx, key.empty() ? &kNoKey : key.data(), key.size(), nullptr);
    return ctx;
  }

  static constexpr size_t kMaxKeys = 16;
};

HmacMd5::HmacMd5() : state_(std::make_unique<State>()) {
  state_->prototype = EVP_MAC_CTX_new(FetchHmac());
  char digest_name[] = "MD5";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
                               OSSL_PARAM_construct_end()};
  if (state_->prototype == nullptr || EVP_MAC_CTX_set_params(state_->prototype, params) != 1) {
    EVP_MAC_CTX_free(state_->prototype);
    throw std::runtime_error("libcrypto offers no HMAC-MD5");
  }
}

HmacMd5::~HmacMd5() {
  for (State::Keyed& k : state_->keyed) EVP_MAC_CTX_free(k.ctx);
  EVP_MAC_CTX_free(state_->prototype);
}

Digest HmacMd5::Of(Bytes key, std::initializer_list<Bytes> parts) {
  Digest out{};
  size_t len = 0;
  EVP_MAC_CTX* ctx = state_->For(key);
  for (Bytes part : parts) EVP_MAC_update(ctx, part.data(), part.size());
  EVP_MAC_final(ctx, out.data(), &len, out.size());
  return out;
}

}  // namespace vexlon::auth
