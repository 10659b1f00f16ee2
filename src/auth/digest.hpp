#pragma once
// MD5 and HMAC-MD5 from Nettle, the only digests RADIUS uses.
// Each object keeps its own reusable context, so a digest costs no allocation;
// one thread per object.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

namespace vexlon::auth {

using Digest = std::array<uint8_t, 16>;
using Bytes = std::span<const uint8_t>;

inline Bytes AsBytes(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  // The MD5 of the parts one after another.
  Digest Of(std::initializer_list<Bytes> parts);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Keyed once per key: the keys of a run are its few shared secrets, so the
// digest of the padded key (two of the blocks an HMAC hashes) is kept per key
// and a packet costs only its own blocks.
class HmacMd5 {
 public:
  HmacMd5();
  ~HmacMd5();
  HmacMd5(const HmacMd5&) = delete;
  HmacMd5& operator=(const HmacMd5&) = delete;

  Digest Of(Bytes key, std::initializer_list<Bytes> parts);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexlon::auth
