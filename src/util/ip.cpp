/*
 * Stores addresses as 16 bytes plus a family. IPv4 uses the first four bytes and leaves the rest
 * zero. Text is parsed with inet_pton. IPv4 and IPv4-mapped addresses are formatted from a table
 * of octet texts, and other IPv6 addresses through inet_ntop. IPPrefix masks its address when
 * parsed, and Contains compares whole bytes and then one masked byte.
 */
#include "util/ip.hpp"

#include <arpa/inet.h>

#include <array>
#include <charconv>
#include <cstring>

namespace vexlon::util {

IPAddr IPAddr::V4(const uint8_t bytes[4]) {
  IPAddr a;
  // The other twelve bytes stay zero, which Words and operator== rely on.
  std::memcpy(a.bytes_.data(), bytes, 4);
  a.family_ = 4;
  return a;
}

// The most significant byte comes first, so 0x0A000001 becomes 10.0.0.1.
IPAddr IPAddr::V4(uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v)};
  return V4(b);
}

IPAddr IPAddr::V6(const uint8_t bytes[16]) {
  IPAddr a;
  std::memcpy(a.bytes_.data(), bytes, 16);
  a.family_ = 6;
  return a;
}

std::optional<IPAddr> IPAddr::Parse(std::string_view text) {
  // The 64-byte cap leaves room for the terminator that inet_pton needs.
  if (text.empty() || text.size() > 64) return std::nullopt;
  char buf[65];
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = 0;
  uint8_t b[16];
  // Text without a colon is only tried as IPv4.
  if (text.find(':') == std::string_view::npos) {
    if (inet_pton(AF_INET, buf, b) == 1) return V4(b);
    return std::nullopt;
  }
  if (inet_pton(AF_INET6, buf, b) == 1) return V6(b);
  return std::nullopt;
}

static bool IsV4Mapped(const std::array<uint8_t, 16>& b) {
  static const uint8_t kPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  return std::memcmp(b.data(), kPrefix, 12) == 0;
}

// For an IPv4-mapped address, the value is read from the last four bytes.
std::optional<uint32_t> IPAddr::V4Value() const {
  const uint8_t* p;
  if (IsV4()) {
    p = bytes_.data();
  } else if (IsV4Mapped(bytes_)) {
    p = bytes_.data() + 12;
  } else {
    return std::nullopt;
  }
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Bytes() covers only four bytes for IPv4.
bool IPAddr::IsUnspecified() const {
  for (uint8_t x : Bytes()) {
    if (x != 0) return false;
  }
  return true;
}

// Ensures that inet_ntop's longest output fits in Format's buffer.
static_assert(IPAddr::kTextSize >= INET6_ADDRSTRLEN);

namespace {

// An octet's decimal digits followed by a dot, and how many digits.
struct OctetText {
  char text[4];
  uint8_t size;
};
// The table is built at compile time.
constexpr std::array<OctetText, 256> kOctetTexts = [] {
  std::array<OctetText, 256> texts{};
  for (unsigned v = 0; v < 256; ++v) {
    OctetText& t = texts[v];
    const char digits[3] = {static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10),
                            static_cast<char>('0' + v % 10)};
    t.size = v >= 100 ? 3 : v >= 10 ? 2 : 1;
    // This takes the low digits: 7 gives "7." and 42 gives "42.".
    for (unsigned i = 0; i < t.size; ++i) t.text[i] = digits[3 - t.size + i];
    t.text[t.size] = '.';
  }
  return texts;
}();

}  // namespace

std::string_view IPAddr::Format(std::span<char, kTextSize> buf) const {
  char* const begin = buf.data();
  if (IsV4() || IsV4Mapped(bytes_)) {
    // Every packet line shows two or three addresses: each octet's digits come
    // from a table, four bytes at a time, rather than a division loop.
    const uint8_t* p = IsV4() ? bytes_.data() : bytes_.data() + 12;
    char* at = begin;
    for (int i = 0; i < 4; ++i) {
      const OctetText& octet = kOctetTexts[p[i]];
      // All four bytes are copied; for short octets, the next octet overwrites the extra bytes.
      // The widest text, 16 bytes with the final dot, fits in kTextSize.
      std::memcpy(at, octet.text, sizeof octet.text);  // the fourth is '.', or the end's
      at += octet.size + 1;
    }
    return {begin, static_cast<size_t>(at - 1 - begin)};
  }
  // glibc's inet_ntop follows RFC 5952 (lower case, longest zero run compressed).
  if (inet_ntop(AF_INET6, bytes_.data(), begin, static_cast<socklen_t>(buf.size())) == nullptr) return {};
  return {begin, std::strlen(begin)};
}

void IPAddr::AppendTo(std::string& out) const {
  std::array<char, kTextSize> buf;
  out.append(Format(buf));
}

std::string IPAddr::ToString() const {
  std::string out;
  AppendTo(out);
  return out;
}

std::string AddrText(const std::optional<IPAddr>& a) { return a ? a->ToString() : "<nil>"; }

std::optional<IPPrefix> IPPrefix::Parse(std::string_view text) {
  auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto addr = IPAddr::Parse(text.substr(0, slash));
  if (!addr) return std::nullopt;
  auto bits_text = text.substr(slash + 1);
  // Rejects leading zeros such as "08" and texts longer than three characters.
  if (bits_text.empty() || bits_text.size() > 3 || (bits_text.size() > 1 && bits_text[0] == '0')) return std::nullopt;
  int bits = 0;
  auto [end, ec] = std::from_chars(bits_text.data(), bits_text.data() + bits_text.size(), bits);
  if (ec != std::errc() || end != bits_text.data() + bits_text.size()) return std::nullopt;
  int max = addr->IsV4() ? 32 : 128;
  // from_chars accepts a sign, so "-1" is caught here.
  if (bits < 0 || bits > max) return std::nullopt;
  IPPrefix p;
  auto raw = addr->Bytes();
  uint8_t masked[16] = {};
  for (int i = 0; i < max / 8; ++i) {
    // For example, with 20 bits, bytes 0 and 1 keep all 8 bits, byte 2 keeps 4 (mask 0xf0), and
    // byte 3 keeps none.
    int keep = std::min(8, std::max(0, bits - i * 8));
    uint8_t mask = keep == 0 ? 0 : static_cast<uint8_t>(0xff << (8 - keep));
    masked[i] = raw[static_cast<size_t>(i)] & mask;
  }
  // The family is kept, so an IPv4-mapped text gives an IPv6 prefix.
  p.addr_ = addr->IsV4() ? IPAddr::V4(masked) : IPAddr::V6(masked);
  p.bits_ = bits;
  return p;
}

bool IPPrefix::Contains(const IPAddr& ip) const {
  std::span<const uint8_t> a;
  uint8_t v4[4];
  if (addr_.IsV4()) {
    auto v = ip.V4Value();
    // An IPv6 address that is not IPv4-mapped never matches an IPv4 prefix.
    if (!v) return false;
    v4[0] = static_cast<uint8_t>(*v >> 24), v4[1] = static_cast<uint8_t>(*v >> 16);
    v4[2] = static_cast<uint8_t>(*v >> 8), v4[3] = static_cast<uint8_t>(*v);
    a = v4;
  } else {
    // An IPv4 address never matches an IPv6 prefix.
    if (!ip.IsV6()) return false;
    a = ip.Bytes();
  }
  auto p = addr_.Bytes();
  int full = bits_ / 8;
  if (std::memcmp(a.data(), p.data(), static_cast<size_t>(full)) != 0) return false;
  int rest = bits_ % 8;
  if (rest == 0) return true;
  auto mask = static_cast<uint8_t>(0xff << (8 - rest));
  // This works because Parse stored the address already masked. For a /20 prefix, the first 2
  // bytes must be equal and the top 4 bits of byte 2 must match.
  return (a[static_cast<size_t>(full)] & mask) == p[static_cast<size_t>(full)];
}

std::string IPPrefix::ToString() const { return addr_.ToString() + "/" + std::to_string(bits_); }

}  // namespace vexlon::util
