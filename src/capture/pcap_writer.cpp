/*
 * Turns decoded RADIUS packets into a raw-IP pcap file with nanosecond timestamps. Create writes
 * the file header into buffer_ and flushes it at once. Record wraps each packet's datagram in
 * synthesized IP and UDP headers through AppendFrame, using frame_ as reusable scratch, then
 * appends a record header and the frame to buffer_. buffer_ is written out once it reaches
 * kBufferSize. The destructor flushes and discards any error; Close flushes and also reports a
 * failed close.
 */
#include "capture/pcap_writer.hpp"

#include <array>
#include <cstring>
#include <string_view>

#include "capture/link_type.hpp"
#include "util/open_file.hpp"
#include "util/system_error.hpp"
#include "util/write_all.hpp"

namespace vexlon::capture {
namespace {

// The nanosecond variant of the classic pcap magic number.
constexpr uint32_t kNanosecondMagic = 0xa1b23c4d;
constexpr uint32_t kSnapLength = 262144;
constexpr uint8_t kProtoUDP = 17;

// Copies the value's bytes in host order, as the pcap headers use; Put16 writes the packet headers
// in network order instead, e.g. 0x4000 becomes 0x40, 0x00.
template <class T>
void AppendHost(std::vector<uint8_t>& out, T value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// The Internet checksum's running sum (RFC 1071), not yet folded.
uint32_t SumWords(const uint8_t* p, size_t n, uint32_t sum = 0) {
  // Sums big-endian 16-bit words and pads an odd last byte with zero on its right, e.g. bytes 01
  // 02 03 give 0x0102 + 0x0300 = 0x0402.
  for (size_t i = 0; i + 1 < n; i += 2) sum += (uint32_t{p[i]} << 8) | p[i + 1];
  if (n % 2 != 0) sum += uint32_t{p[n - 1]} << 8;
  return sum;
}

uint16_t Fold(uint32_t sum) {
  while ((sum >> 16) != 0) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

// IPv6 when either address is an IPv6 address proper; an IPv4 partner is then
// written IPv4-mapped (the unspecified address stays unspecified).
bool NeedsIPv6(const util::IPAddr& a, const util::IPAddr& b) {
  // An IPv4-mapped IPv6 address has a V4Value, so it keeps the frame IPv4.
  return (a.IsV6() && !a.V4Value()) || (b.IsV6() && !b.V4Value());
}

std::array<uint8_t, 16> AsIPv6(const util::IPAddr& a) {
  std::array<uint8_t, 16> bytes{};
  if (a.IsV6()) {
    std::memcpy(bytes.data(), a.Bytes().data(), 16);
  } else if (!a.IsUnspecified()) {
    // Builds ::ffff:a.b.c.d from the four IPv4 bytes.
    bytes[10] = bytes[11] = 0xff;
    std::memcpy(bytes.data() + 12, a.Bytes().data(), 4);
  }
  return bytes;
}

std::array<uint8_t, 4> AsIPv4(const util::IPAddr& a) {
  std::array<uint8_t, 4> bytes{};
  if (auto v4 = a.V4Value()) {
    bytes = {static_cast<uint8_t>(*v4 >> 24), static_cast<uint8_t>(*v4 >> 16), static_cast<uint8_t>(*v4 >> 8),
             static_cast<uint8_t>(*v4)};
  }
  return bytes;
}

}  // namespace

util::Result<std::unique_ptr<PcapWriter>> PcapWriter::Create(const std::string& path) {
  auto fd = util::CreateFileForWriting(path);
  if (!fd) return util::Fail(fd.error());
  std::unique_ptr<PcapWriter> writer(new PcapWriter(std::move(*fd), path));
  writer->buffer_.reserve(kBufferSize + 8192);
  // The file header, in this host's byte order as the format allows.
  AppendHost<uint32_t>(writer->buffer_, kNanosecondMagic);
  // Version 2.4, then a zero time zone offset and zero timestamp accuracy.
  AppendHost<uint16_t>(writer->buffer_, 2);
  AppendHost<uint16_t>(writer->buffer_, 4);
  AppendHost<int32_t>(writer->buffer_, 0);
  AppendHost<uint32_t>(writer->buffer_, 0);
  AppendHost<uint32_t>(writer->buffer_, kSnapLength);
  AppendHost<uint32_t>(writer->buffer_, static_cast<uint32_t>(LinkType::kRawFile));
  // Writing the header now makes an unwritable file fail in Create rather than at the first
  // Record.
  if (auto st = writer->Flush(); !st) return util::Fail(st.error());
  return writer;
}

PcapWriter::~PcapWriter() { (void)Flush(); }

void PcapWriter::AppendFrame(const radius::Packet& packet, std::vector<uint8_t>& out) {
  const auto datagram = packet.Raw();
  const util::IPAddr src = packet.SrcIP().value_or(util::IPAddr::V4(0u));
  const util::IPAddr dst = packet.DstIP().value_or(util::IPAddr::V4(0u));
  const size_t udp_length = 8 + datagram.size();
  const bool v6 = NeedsIPv6(src, dst);
  const size_t ip_header = v6 ? 40 : 20;
  const size_t start = out.size();
  out.resize(start + ip_header + udp_length);
  // The pointers are taken after the resize, so a reallocation cannot leave them dangling.
  uint8_t* ip = out.data() + start;
  uint8_t* udp = ip + ip_header;
  uint32_t pseudo = 0;
  if (v6) {
    const auto s6 = AsIPv6(src);
    const auto d6 = AsIPv6(dst);
    std::memset(ip, 0, 40);
    ip[0] = 0x60;
    Put16(ip + 4, static_cast<uint32_t>(udp_length));
    ip[6] = kProtoUDP;
    ip[7] = 64;
    std::memcpy(ip + 8, s6.data(), 16);
    std::memcpy(ip + 24, d6.data(), 16);
    // The IPv6 pseudo-header sum covers both addresses, the protocol and the UDP length.
    pseudo = SumWords(ip + 8, 32) + kProtoUDP + static_cast<uint32_t>(udp_length);
  } else {
    const auto s4 = AsIPv4(src);
    const auto d4 = AsIPv4(dst);
    std::memset(ip, 0, 20);
    ip[0] = 0x45;
    Put16(ip + 2, static_cast<uint32_t>(20 + udp_length));
    Put16(ip + 6, 0x4000);  // don't fragment: the datagram is written whole
    ip[8] = 64;
    ip[9] = kProtoUDP;
    std::memcpy(ip + 12, s4.data(), 4);
    std::memcpy(ip + 16, d4.data(), 4);
    // Computed while the checksum field is still zero from the memset, as the algorithm requires.
    Put16(ip + 10, Fold(SumWords(ip, 20)));
    pseudo = SumWords(ip + 12, 8) + kProtoUDP + static_cast<uint32_t>(udp_length);
  }
  Put16(udp, packet.SrcPort());
  Put16(udp + 2, packet.DstPort());
  Put16(udp + 4, static_cast<uint32_t>(udp_length));
  // The UDP checksum field must be zero while the sum over the UDP header and payload is taken.
  Put16(udp + 6, 0);
  if (!datagram.empty()) std::memcpy(udp + 8, datagram.data(), datagram.size());
  uint16_t checksum = Fold(SumWords(udp, udp_length, pseudo));
  // A computed zero is sent as all ones; zero means "no checksum" (IPv4).
  if (checksum == 0) checksum = 0xffff;
  Put16(udp + 6, checksum);
}

util::Status PcapWriter::Record(const radius::Packet& packet) {
  frame_.clear();
  AppendFrame(packet, frame_);
  const int64_t nanos = packet.Time().UnixNanos();
  // The record's time fields are unsigned, so a time before the epoch is written as zero seconds
  // and zero nanoseconds.
  const int64_t seconds = nanos >= 0 ? nanos / 1000000000 : 0;
  AppendHost<uint32_t>(buffer_, static_cast<uint32_t>(seconds));
  AppendHost<uint32_t>(buffer_, static_cast<uint32_t>(nanos >= 0 ? nanos % 1000000000 : 0));
  // Captured and original lengths are equal because every frame is stored whole.
  AppendHost<uint32_t>(buffer_, static_cast<uint32_t>(frame_.size()));
  AppendHost<uint32_t>(buffer_, static_cast<uint32_t>(frame_.size()));
  buffer_.insert(buffer_.end(), frame_.begin(), frame_.end());
  if (buffer_.size() >= kBufferSize) return Flush();
  return {};
}

util::Status PcapWriter::Flush() {
  if (buffer_.empty() || !fd_) return {};
  const int err =
      util::WriteAll(fd_.Get(), std::string_view(reinterpret_cast<const char*>(buffer_.data()), buffer_.size()));
  // The buffer is cleared even when the write fails, so those bytes are dropped rather than
  // retried.
  buffer_.clear();
  if (err != 0) {
    if (err == util::kShortWrite) return util::Fail("write " + path_ + ": short write");
    return util::Fail(util::SystemError("write " + path_, err));
  }
  return {};
}

util::Status PcapWriter::Close() {
  auto flushed = Flush();
  if (!fd_) return flushed;
  // A close error is reported only when the flush succeeded; a flush error takes precedence.
  if (const int err = fd_.Close(); err != 0 && flushed) return util::Fail(util::SystemError("close " + path_, err));
  return flushed;
}

}  // namespace vexlon::capture
