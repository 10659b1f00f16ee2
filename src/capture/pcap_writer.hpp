#pragma once
// Writes RADIUS datagrams to a pcap file that tcpdump, tshark and vexlon read
// back: link type "raw IP", nanosecond times, and for each packet an IPv4 or
// IPv6 header and a UDP header made from the packet's addresses and ports, so
// a datagram the UDP mirror received is written as the datagram it was. A
// reassembled datagram is written whole, as one IP packet.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/source.hpp"
#include "util/error.hpp"
#include "util/unique_fd.hpp"

namespace vexlon::capture {

class PcapWriter : public DatagramRecorder {
 public:
  // Buffered bytes that make the writer write them out.
  static constexpr size_t kBufferSize = 64 * 1024;

  // Creates or truncates path and writes the file header. A symbolic link at
  // the path is refused rather than followed.
  static util::Result<std::unique_ptr<PcapWriter>> Create(const std::string& path);
  ~PcapWriter() override;

  util::Status Record(const radius::Packet& packet) override;
  util::Status Flush() override;
  // Flushes and closes; errors of the close are reported.
  util::Status Close();

  // The frame Record writes for a packet (IP header, UDP header, datagram).
  static void AppendFrame(const radius::Packet& packet, std::vector<uint8_t>& out);

 private:
  PcapWriter(util::UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  util::UniqueFd fd_;
  std::string path_;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> frame_;
};

}  // namespace vexlon::capture
