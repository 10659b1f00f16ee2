#pragma once
// Packets for the output tests: datagrams decoded by the real decoder over a
// small dictionary, and hand-built packets with a fixed time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "output/writer.hpp"
#include "radius/decoder.hpp"
#include "radius/dictionary.hpp"
#include "radius/packet.hpp"
#include "support/wire.hpp"
#include "util/error.hpp"
#include "util/time.hpp"

namespace vexlon::output::testing {

using vexlon::testing::WireBuilder;

inline constexpr uint32_t kMikrotik = 14988;

// The attributes the formats name, plus one of each data type.
class PacketFactory {
 public:
  PacketFactory();

  radius::PacketRef Decode(const WireBuilder& wire) const;
  radius::PacketRef Decode(const WireBuilder& wire, std::string_view src_ip, uint16_t src_port, std::string_view dst_ip,
                           uint16_t dst_port) const;

 private:
  std::unique_ptr<radius::Dictionary> dict_;
};

// 2024-03-05 14:03:09 UTC plus nanos, in the given zone.
util::Timestamp MarchFifth(int64_t nanos = 0, int32_t utc_offset = 0, std::string_view zone = "UTC");

// A packet with only a time, a code and (unless empty) one User-Name.
radius::PacketRef PacketAt(const util::Timestamp& t, radius::PacketCode code = radius::code::kAccessRequest,
                           std::string_view user = "bob");

// Writes the packet through the named format into memory and returns the text
// (after Flush).
std::string Render(std::string_view format, const radius::Packet& p);

// A stream that fails every write (or every write after the first ok_writes) with
// message, counting what it was asked to do.
class FailingWriter final : public Writer {
 public:
  explicit FailingWriter(std::string message, int ok_writes = 0)
      : message_(std::move(message)), ok_writes_(ok_writes) {}
  util::Status Write(std::string_view data) override {
    ++writes;
    if (ok_writes_ > 0) {
      --ok_writes_;
      accepted.append(data);
      return {};
    }
    return util::Fail(message_);
  }
  util::Status Flush() override {
    ++flushes;
    return {};
  }
  int writes = 0;
  int flushes = 0;
  std::string accepted;

 private:
  std::string message_;
  int ok_writes_;
};

// A memory stream that records the size of every write and can pose as a terminal.
class RecordingWriter final : public Writer {
 public:
  explicit RecordingWriter(bool terminal = false) : terminal_(terminal) {}
  util::Status Write(std::string_view data) override {
    out.append(data);
    sizes.push_back(data.size());
    return {};
  }
  util::Status Flush() override {
    ++flushes;
    return {};
  }
  bool IsTerminal() const override { return terminal_; }
  std::string out;
  std::vector<size_t> sizes;
  int flushes = 0;

 private:
  bool terminal_;
};

}  // namespace vexlon::output::testing
