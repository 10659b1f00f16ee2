#pragma once
// Text looked at eight bytes at a time. Most text from the network is plain
// ASCII, and the checks that make it safe to show or to quote pass over it a
// word at a time, leaving the rest to their code-point loops.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vexlon::util {

inline constexpr uint64_t kEachByte = 0x0101010101010101;
inline constexpr uint64_t kHighBits = 0x8080808080808080;

inline uint64_t LoadWord(std::string_view s, size_t i) {
  uint64_t word;
  std::memcpy(&word, s.data() + i, sizeof word);
  return word;
}

// Whether test holds for every word of s: whole words, then the last
// up-to-eight bytes in one more, overlapping the ones before or, for a short
// string, put together from two overlapping loads with the missing bytes read
// as 'A'. The test sees each byte at least once, and only bytes of s; most
// network text is short, and this takes it without a byte loop. Tests are
// lambdas rather than functions, so that they are taken inline.
template <typename WordTest>
[[gnu::always_inline]] inline bool EveryWord(std::string_view s, WordTest test) {
  const size_t n = s.size();
  const char* p = s.data();
  if (n >= 8) {
    size_t i = 0;
    for (; i + 8 < n; i += 8) {
      if (!test(LoadWord(s, i))) return false;
    }
    return test(LoadWord(s, n - 8));
  }
  constexpr uint64_t kFill = 0x4141414141414141;  // 'A' in every byte
  if (n >= 4) {
    uint32_t lo = 0;
    uint32_t hi = 0;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return test(uint64_t{lo} | uint64_t{hi} << 32);
  }
  uint64_t w = kFill;
  if (n >= 2) {
    uint16_t lo = 0;
    uint16_t hi = 0;
    std::memcpy(&lo, p, 2);
    std::memcpy(&hi, p + n - 2, 2);
    w = (kFill & ~uint64_t{0xffffffff}) | uint64_t{hi} << 16 | lo;
  } else if (n == 1) {
    w = (kFill & ~uint64_t{0xff}) | static_cast<uint8_t>(p[0]);
  }
  return test(w);
}

inline constexpr auto kIsASCIIWord = [](uint64_t w) { return (w & kHighBits) == 0; };

// Every byte from 0x20 to 0x7e. For bytes below 0x80 (the rest are caught
// first) adding one cannot carry, and a byte below 0x20 borrows exactly when
// subtracting 0x20.
inline constexpr auto kIsPrintableASCIIWord = [](uint64_t w) {
  const uint64_t non_ascii = w & kHighBits;
  const uint64_t del = (w + kEachByte) & kHighBits;
  const uint64_t control = (w - 0x20 * kEachByte) & ~w & kHighBits;
  return (non_ascii | del | control) == 0;
};

// Whether any byte of the word is zero.
inline constexpr uint64_t ZeroByteBits(uint64_t w) { return (w - kEachByte) & ~w & kHighBits; }

// Sixteen bytes side by side (the compiler's vector extension: SSE2 on
// x86-64, NEON on ARM, plain words elsewhere). A comparison gives a mask:
// each byte all ones where it holds.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Mask16 = int8_t __attribute__((vector_size(16)));

inline Bytes16 Load16(const char* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline bool NoByteSet(Mask16 v) {
  uint64_t words[2];
  std::memcpy(words, &v, sizeof words);
  return (words[0] | words[1]) == 0;
}

// Like EveryWord, sixteen bytes at a time for strings of sixteen or more:
// fails(bytes) marks each byte that fails; shorter strings go to word_test.
template <typename BlockFails, typename WordTest>
[[gnu::always_inline]] inline bool EveryByte(std::string_view s, BlockFails fails, WordTest word_test) {
  const size_t n = s.size();
  if (n < 16) return EveryWord(s, word_test);
  const char* p = s.data();
  for (size_t i = 0; i + 16 < n; i += 16) {
    if (!NoByteSet(fails(Load16(p + i)))) return false;
  }
  return NoByteSet(fails(Load16(p + n - 16)));
}

// Bytes outside 0x20 to 0x7e.
inline constexpr auto kUnprintableBytes = [](Bytes16 v) { return (v < 0x20) | (v > 0x7e); };

}  // namespace vexlon::util
