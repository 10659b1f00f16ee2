#include "auth/digest.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <new>
#include <stdexcept>

namespace vexlon::auth {
namespace {

// OpenSSL 3 looks an algorithm up by name on every implicit fetch; fetched
// once here, a digest of a short packet costs a few hundred nanoseconds.
EVP_MD* FetchMd5() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  if (md == nullptr) throw std::runtime_error("libcrypto offers no MD5");
  return md;
}

EVP_MAC* FetchHmac() {
  static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  if (mac == nullptr) throw std::runtime_error("libcrypto offers no HMAC");
  return mac;
}

}  // namespace

struct Md5::State {
  EVP_MD_CTX* ctx = nullptr;
};

Md5::Md5() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  if (state_->ctx == nullptr) throw std::bad_alloc();
}

Md5::~Md5() { EVP_MD_CTX_free(state_->ctx); }

Digest Md5::Of(std::initializer_list<Bytes> parts) {
  Digest out{};
  unsigned int len = 0;
  EVP_DigestInit_ex2(state_->ctx, FetchMd5(), nullptr);
  for (Bytes part : parts) EVP_DigestUpdate(state_->ctx, part.data(), part.size());
  EVP_DigestFinal_ex(state_->ctx, out.data(), &len);
  return out;
}

struct HmacMd5::State {
  EVP_MAC_CTX* ctx = nullptr;
};

HmacMd5::HmacMd5() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MAC_CTX_new(FetchHmac());
  char digest_name[] = "MD5";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
                               OSSL_PARAM_construct_end()};
  if (state_->ctx == nullptr || EVP_MAC_CTX_set_params(state_->ctx, params) != 1) {
    EVP_MAC_CTX_free(state_->ctx);
    throw std::runtime_error("libcrypto offers no HMAC-MD5");
  }
}

HmacMd5::~HmacMd5() { EVP_MAC_CTX_free(state_->ctx); }

Digest HmacMd5::Of(Bytes key, std::initializer_list<Bytes> parts) {
  Digest out{};
  size_t len = 0;
  // An empty key is a key too (HMAC pads it); OpenSSL wants a pointer for it.
  static constexpr uint8_t kNoKey = 0;
  EVP_MAC_init(state_->ctx, key.empty() ? &kNoKey : key.data(), key.size(), nullptr);
  for (Bytes part : parts) EVP_MAC_update(state_->ctx, part.data(), part.size());
  EVP_MAC_final(state_->ctx, out.data(), &len, out.size());
  return out;
}

}  // namespace vexlon::auth
