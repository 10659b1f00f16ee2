#pragma once
// Attribute names that packets point at. A stored name is laid out as a two-byte
// length, the characters and a NUL, and is known by the address of its first
// character: one pointer gives both the text and, for names the dictionary
// holds, an identity that the filter compares instead of the bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace vexlon::radius {

using NameRef = const char*;

inline std::string_view NameView(NameRef name) {
  if (name == nullptr) return {};
  uint16_t len;
  std::memcpy(&len, name - 2, 2);
  return {name, len};
}

// Bytes a name needs in the layout above.
inline size_t NameFootprint(std::string_view text) { return text.size() + 3; }
// Writes text in the layout above at dst (NameFootprint bytes) and returns its NameRef.
inline NameRef WriteName(char* dst, std::string_view text) {
  auto len = static_cast<uint16_t>(text.size());
  std::memcpy(dst, &len, 2);
  std::memcpy(dst + 2, text.data(), len);
  dst[2 + len] = '\0';
  return dst + 2;
}

// Append-only storage; names never move, so NameRefs stay valid for the store's life.
class NameStore {
 public:
  NameRef Add(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t used_ = 0;
  size_t capacity_ = 0;
};

}  // namespace vexlon::radius
