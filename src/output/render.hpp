#pragma once
// Pieces of packet text shared by the formats.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "radius/packet.hpp"
#include "transaction/checks.hpp"
#include "util/duration.hpp"

namespace vexlon::output {

// The code's name, or Unknown-<code>.
void AppendCodeName(std::string& out, radius::PacketCode code);
void AppendUint(std::string& out, uint64_t v);

// Network text for a human reader: control characters and invalid UTF-8 shown as
// visible escapes (so the text cannot drive the terminal), optionally padded to
// width code points.
void AppendVisible(std::string& out, std::string_view text);
void AppendVisiblePadded(std::string& out, std::string_view text, size_t width);
// Pads what was appended to out since start with blanks to width code points.
void PadFrom(std::string& out, size_t start, size_t width);
// The attribute's display text, made visible as above.
void AppendVisibleValue(std::string& out, const radius::AVP& attr);
// Display text of the first attribute named name exactly, or nothing.
void AppendVisibleValueOf(std::string& out, const radius::Packet& packet, std::string_view name);

// Milliseconds with three decimals (microsecond precision): "12.345".
void AppendMillis(std::string& out, util::Duration d);

// The text of a packet's checks (its verdicts and flags), made once for each
// combination met and kept: nearly every packet repeats one of a handful, and
// putting it together again took a dozen appends a packet.
class ChecksTextMemo {
 public:
  // The text for checks, made by make(out, checks) when not kept already.
  template <class Make>
  std::string_view Get(const transaction::PacketChecks& checks, Make make) {
    const uint32_t key = static_cast<uint32_t>(checks.authenticator) << 16 |
                         static_cast<uint32_t>(checks.message_authenticator) << 8 | checks.warnings;
    // Mixed, so that combinations apart in any field fall in different places.
    Entry& entry = entries_[(key * 0x9E3779B1u) >> 28];
    if (entry.key != key) {
      entry.text.clear();
      make(entry.text, checks);
      entry.key = key;
    }
    return entry.text;
  }

 private:
  struct Entry {
    uint32_t key = UINT32_MAX;
    std::string text;
  };
  std::array<Entry, 16> entries_;
};

// A short piece of text put together in place and appended once: what the
// formats write of a packet's transaction (a key, a store number, two
// latencies) is a dozen small parts, and each append to a string is a call.
class Piece {
 public:
  Piece() = default;
  Piece(const Piece&) = delete;  // end_ points into its own buffer
  Piece& operator=(const Piece&) = delete;
  Piece& Text(std::string_view text);
  // A literal: its length known here, copied without a call.
  template <size_t N>
  Piece& Text(const char (&literal)[N]) {
    static_assert(N - 1 <= sizeof buf_);
    if (static_cast<size_t>(buf_ + sizeof buf_ - end_) < N - 1) return *this;
    std::memcpy(end_, literal, N - 1);
    end_ += N - 1;
    return *this;
  }
  Piece& Uint(uint64_t v);
  Piece& Millis(util::Duration d);
  void AppendTo(std::string& out) const { out.append(buf_, static_cast<size_t>(end_ - buf_)); }

 private:
  // The longest piece: two keys and their latencies, a third key and a number.
  char buf_[160];
  char* end_ = buf_;
};

// "address:port" ("[address]:port" for IPv6), or nothing when the address is absent.
void AppendEndpoint(std::string& out, const std::optional<util::IPAddr>& ip, uint16_t port);

}  // namespace vexlon::output
