#pragma once
// The attributes of a RADIUS datagram as they stand on the wire, in order,
// without a dictionary: for what reads a few attributes off the bytes (the
// hygiene flags, Proxy-State, a re-send's key) rather than decoding all of
// them. The datagram ends at its Length field where the bytes run on; an
// attribute shorter than its own header, or running past that end, ends the
// walk there.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vexlon::radius {

class WireAttributes {
 public:
  static constexpr size_t kHeader = 20;

  struct Attribute {
    uint8_t type = 0;
    size_t offset = 0;  // of its type octet in the datagram
    std::span<const uint8_t> value;
  };

  explicit WireAttributes(std::span<const uint8_t> datagram)
      : bytes_(datagram),
        end_(datagram.size() < kHeader ? 0 : std::min(datagram.size(), size_t{datagram[2]} << 8 | datagram[3])) {}

  // The next attribute into out; false at the end or where the walk broke.
  bool Next(Attribute& out) {
    if (at_ + 2 > end_) return false;
    const size_t length = bytes_[at_ + 1];
    if (length < 2 || at_ + length > end_) return false;
    out = Attribute{bytes_[at_], at_, bytes_.subspan(at_ + 2, length - 2)};
    at_ += length;
    return true;
  }
  // Whether the walk so far reached the datagram's end exactly: every
  // attribute was whole.
  bool Whole() const { return end_ >= kHeader && at_ == end_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t end_;
  size_t at_ = kHeader;
};

}  // namespace vexlon::radius
