#pragma once
// Reassembles IP datagrams from their fragments. RADIUS datagrams run to 4096
// bytes, and EAP-TLS exchanges cross a 1500-byte MTU, so fragments are normal
// traffic here. A sender also chooses what it fragments, so the memory held is
// bounded, fragments that never complete are dropped after a timeout measured in
// capture time (a file replays its own clock), and a datagram whose fragments
// overlap with different bytes is dropped whole rather than guessed at.
#include <cstdint>
#include <span>
#include <vector>

#include "util/ip.hpp"

namespace vexlon::capture {

// Which datagram a fragment belongs to: the addresses, the protocol (IPv4) and
// the identification field.
struct FragmentKey {
  util::IPAddr src;
  util::IPAddr dst;
  uint32_t id = 0;
  uint8_t protocol = 0;  // IPv4's protocol field; 0 for IPv6, whose protocol is in the first fragment
  friend bool operator==(const FragmentKey&, const FragmentKey&) = default;
};

struct Fragment {
  uint32_t offset = 0;  // bytes from the start of the fragmentable part
  bool more = false;    // the More Fragments flag
  std::span<const uint8_t> data;
  // IPv6: the Next Header of the fragment header, meaningful in the first fragment.
  uint8_t next_header = 0;
};

class FragmentReassembler {
 public:
  // Bounds: datagrams reassembled at the same time, bytes held for them, the
  // largest datagram accepted, and how long an incomplete one is kept.
  static constexpr size_t kMaxPending = 256;
  static constexpr size_t kMaxHeldBytes = 4 << 20;
  static constexpr size_t kMaxDatagram = 65535;
  static constexpr int64_t kTimeoutNanos = 30'000'000'000;

  enum class Outcome : uint8_t {
    kHeld,       // kept; the datagram is not complete yet
    kComplete,   // `out` holds the whole datagram
    kOverlap,    // fragments overlapped with different bytes: the datagram is dropped
    kTooLarge,   // the datagram would pass kMaxDatagram: dropped
    kDuplicate,  // a fragment already held, byte for byte: ignored
  };

  // Adds one fragment seen at `now` (capture time). On kComplete, out holds the
  // reassembled payload (IPv4: the transport header on; IPv6: what followed the
  // fragment header) and next_header the protocol; both stay valid until the
  // next call.
  Outcome Add(const FragmentKey& key, const Fragment& fragment, int64_t now, std::span<const uint8_t>& out,
              uint8_t& next_header);

  // Drops the datagrams whose first fragment is older than the timeout.
  void Expire(int64_t now);

  size_t PendingDatagrams() const { return pending_.size(); }
  size_t HeldBytes() const { return held_bytes_; }
  // Datagrams dropped incomplete: timed out, or pushed out by the bounds.
  uint64_t Expired() const { return expired_; }

 private:
  struct PartialDatagram {
    FragmentKey key;
    int64_t first_seen = 0;
    std::vector<uint8_t> bytes;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // [begin, end) received, sorted
    uint32_t total = 0;                                 // known once the last fragment came
    bool have_last = false;
    uint8_t next_header = 0;
  };

  PartialDatagram* Find(const FragmentKey& key);
  static bool IsComplete(const PartialDatagram& p);
  // Hands out the whole datagram and forgets it.
  Outcome Finish(PartialDatagram& p, std::span<const uint8_t>& out, uint8_t& next_header);
  void Drop(size_t index);
  void MakeRoom(size_t bytes, const FragmentKey& keep);

  std::vector<PartialDatagram> pending_;  // oldest first
  size_t held_bytes_ = 0;
  uint64_t expired_ = 0;
  std::vector<uint8_t> done_;
};

}  // namespace vexlon::capture
