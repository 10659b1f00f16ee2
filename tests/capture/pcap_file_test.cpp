// The capture file source and the capture file writer: hand-made pcap and
// pcapng files read to their end, and what the writer writes read back by
// libpcap and by the source.
#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "capture/pcap_file.hpp"
#include "capture/pcap_writer.hpp"
#include "radius/decoder.hpp"
#include "support/frames.hpp"
#include "support/log_capture.hpp"
#include "support/radius_message.hpp"
#include "support/test_support.hpp"
#include "support/wire.hpp"
#include "util/log.hpp"

namespace vexlon::capture {
namespace {

using testing::Bytes;
using testing::CapturedFrame;

Bytes Request(const std::string& user, uint8_t id) {
  return testing::WireBuilder(1, id).String(1, user).IPv4(4, "10.0.0.1").Bytes();
}

using testing::LogCapture;

// How many descriptors the process holds.
size_t OpenDescriptors() {
  // The count includes the descriptor the directory iteration itself holds. That extra one is the
  // same in every call, so counts taken before and after still compare; /proc makes this
  // Linux-only.
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

struct ReadResult {
  util::Status status;
  std::vector<radius::PacketRef> packets;
};

// Runs Open, then Start with a stop token that is never requested. Packets are popped only after
// Start returns, so Start must already have read the file to its end. An Open failure is returned
// with no packets.
ReadResult ReadAll(const std::string& path, const std::string& selection = "", DatagramRecorder* recorder = nullptr) {
  PcapFile file(path, selection);
  file.SetRecorder(recorder);
  ReadResult r;
  r.status = file.Open();
  if (!r.status) return r;
  PacketQueue queue(100000);
  std::stop_source stop;
  r.status = file.Start(stop.get_token(), radius::Decoder(testing::BuiltinDictionary()), queue);
  while (auto p = queue.TryPop()) r.packets.push_back(std::move(*p));
  return r;
}

class PcapFileSource : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) { return dir_.Write(name, bytes).string(); }

  // A capture of four RADIUS packets among other traffic and broken frames.
  std::vector<CapturedFrame> MixedCapture() {
    std::vector<CapturedFrame> frames;
    // The IP version nibble picks the ethertype: 0x86dd for 6, otherwise 0x0800.
    auto eth = [](const Bytes& ip) { return testing::Ethernet((ip[0] >> 4) == 6 ? 0x86dd : 0x0800, ip); };
    // Frame times are seconds and microseconds, so 123456 reads back as 1700000000'123456000 ns.
    frames.push_back(
        {1700000000, 123456, eth(testing::UDPv4("192.0.2.10", 40000, "192.0.2.1", 1812, Request("alice", 1)))});
    // A UDP datagram to port 53 is not RADIUS and is counted as not_radius.
    frames.push_back({1700000000, 200000, eth(testing::UDPv4("192.0.2.10", 40000, "192.0.2.1", 53, Bytes(30, 0)))});
    frames.push_back(
        {1700000001, 0, eth(testing::UDPv6("2001:db8::10", 40001, "2001:db8::1", 1813, Request("bob", 2)))});
    Bytes cut = eth(testing::UDPv4("192.0.2.10", 40000, "192.0.2.1", 1812, Request("carol", 3)));
    const auto wire = static_cast<uint32_t>(cut.size());
    // Captured five octets short of its wire length, this frame is counted as truncated and is not
    // decoded.
    cut.resize(cut.size() - 5);
    frames.push_back({1700000001, 5, cut, wire});
    // Thirty 0xff octets to port 1812 fail to decode and make up the undecodable count.
    frames.push_back({1700000002, 0, eth(testing::UDPv4("192.0.2.10", 40000, "192.0.2.1", 1812, Bytes(30, 0xff)))});
    // A 782-octet request (20 octets of header, 6 for "dave", three 252-octet attributes of type
    // 79) cut in 400-octet pieces. It travels as two fragments with identifier 44 and reassembles
    // into the third packet.
    for (const auto& f : testing::IPv4Fragments("192.0.2.11", 40002, "192.0.2.1", 1812,
                                                testing::WireBuilder(1, 4)
                                                    .String(1, "dave")
                                                    .Raw(79, Bytes(250, 7))
                                                    .Raw(79, Bytes(250, 8))
                                                    .Raw(79, Bytes(250, 9))
                                                    .Bytes(),
                                                400, 44)) {
      frames.push_back({1700000003, 0, eth(f)});
    }
    // A code 43 packet from port 3799 to port 40000, the fourth RADIUS packet read.
    frames.push_back(
        {1700000004, 0,
         eth(testing::UDPv4("192.0.2.10", 3799, "192.0.2.1", 40000, testing::WireBuilder(43, 5).Bytes()))});
    return frames;
  }

  testing::TempDir dir_;
};

TEST_F(PcapFileSource, ReadsEveryRadiusPacketWithItsTimeAndAddressesThenEnds) {
  for (const auto& [name, bytes] : {std::pair{"mixed.pcap", testing::PcapFile(1, MixedCapture())},
                                    std::pair{"mixed.pcapng", testing::PcapNgFile(1, MixedCapture())}}) {
    LogCapture log;
    auto r = ReadAll(Write(name, bytes));
    ASSERT_TRUE(r.status) << r.status.error().Message();
    ASSERT_EQ(r.packets.size(), 4u) << name;
    EXPECT_EQ(r.packets[0]->GetString("User-Name"), "alice");
    EXPECT_EQ(r.packets[0]->Time().UnixNanos(), 1700000000'123456000);
    EXPECT_EQ(util::AddrText(r.packets[0]->SrcIP()), "192.0.2.10");
    EXPECT_EQ(r.packets[0]->SrcPort(), 40000);
    EXPECT_EQ(util::AddrText(r.packets[0]->DstIP()), "192.0.2.1");
    EXPECT_EQ(r.packets[0]->DstPort(), 1812);
    EXPECT_EQ(r.packets[1]->GetString("User-Name"), "bob");
    EXPECT_EQ(util::AddrText(r.packets[1]->SrcIP()), "2001:db8::10");
    EXPECT_EQ(r.packets[2]->GetString("User-Name"), "dave") << "reassembled from its fragments";
    EXPECT_EQ(r.packets[2]->Length(), 20 + 6 + 3 * 252);
    EXPECT_EQ(r.packets[3]->Code(), 43);
    EXPECT_EQ(r.packets[3]->SrcPort(), 3799);
    // Fragments count as frames, so 5 + 2 + 1 = 8. alice, bob, dave and the code 43 packet make
    // radius=4; the port 53, cut and 0xff frames account for the three counts of 1.
    const std::string summary = log.Find("Capture file read path=");
    EXPECT_NE(summary.find("frames=8 radius=4 not_radius=1 truncated=1 malformed=0 undecodable=1 "
                           "incomplete_datagrams=0"),
              std::string::npos)
        << summary;
  }
}

TEST_F(PcapFileSource, APortListOrAnExpressionChoosesThePackets) {
  const std::string path = Write("ports.pcap", testing::PcapFile(1, MixedCapture()));
  // "1813" selects by port and "ip6" is read as a capture filter expression; bob's frame is the
  // only match for either.
  auto by_port = ReadAll(path, "1813");
  ASSERT_TRUE(by_port.status);
  ASSERT_EQ(by_port.packets.size(), 1u);
  EXPECT_EQ(by_port.packets[0]->GetString("User-Name"), "bob");
  auto by_expression = ReadAll(path, "ip6");
  ASSERT_TRUE(by_expression.status);
  ASSERT_EQ(by_expression.packets.size(), 1u);
  EXPECT_EQ(by_expression.packets[0]->GetString("User-Name"), "bob");
}

TEST_F(PcapFileSource, AFileEndingInsideAFrameKeepsWhatCameBefore) {
  std::string bytes = testing::PcapFile(1, MixedCapture());
  // Dropping 10 octets cuts the last record, the code 43 packet. The first three survive, the
  // status stays good, and only a log line reports the early end.
  bytes.resize(bytes.size() - 10);
  LogCapture log;
  auto r = ReadAll(Write("cut.pcap", bytes));
  ASSERT_TRUE(r.status) << r.status.error().Message();
  EXPECT_EQ(r.packets.size(), 3u);
  EXPECT_NE(log.Find("Capture file ends early"), "");
}

TEST_F(PcapFileSource, FilesThatCannotBeReadFailToOpen) {
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {(dir_.path() / "missing.pcap").string(),
       "open " + (dir_.path() / "missing.pcap").string() + ": no such file or directory"},
      {Write("text.pcap", "User-Name = bob\n"), "unknown file format"},
      {Write("wifi.pcap", testing::PcapFile(105, {})), "link type 105 (IEEE802_11) is not supported"},
      {dir_.path().string(), "not a regular file"},
  };
  // Each failed Open, and the bad filter after them, must return to this descriptor count.
  const size_t descriptors = OpenDescriptors();
  for (const auto& c : cases) {
    PcapFile file(c.path);
    auto st = file.Open();
    ASSERT_FALSE(st) << c.path;
    EXPECT_NE(st.error().Message().find(c.message), std::string::npos) << st.error().Message();
    // A file that opened but is no capture leaves no descriptor behind.
    EXPECT_EQ(OpenDescriptors(), descriptors) << c.path;
  }
  // The file is a valid capture with no frames; only the incomplete expression "udp and" makes
  // Open fail.
  PcapFile bad_filter(Write("ok.pcap", testing::PcapFile(1, {})), "udp and");
  auto st = bad_filter.Open();
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().Message().find("invalid capture filter"), std::string::npos);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(PcapFileSource, CaptureFilesAreKnownByNameOrByTheirFirstOctets) {
  struct Case {
    std::string name, content;
    bool capture;
  } cases[] = {
      {"trace.PcapNG", "", true},  // the suffix alone decides, in any letter case
      {"trace.cap", testing::PcapFile(1, {}), true},
      {"trace.dmp", std::string("\xa1\xb2\xc3\xd4", 4), true},  // big-endian
      {"trace-ns", std::string("\x4d\x3c\xb2\xa1", 4), true},   // nanosecond times, little-endian
      {"trace-ns-be", std::string("\xa1\xb2\x3c\x4d", 4), true},
      {"ng", std::string("\x0a\x0d\x0d\x0a\x1c\x00\x00\x00", 8), true},
      {"detail-20240305", "Tue Mar  5 14:03:09 2024\n", false},
      {"short.cap", std::string("\xd4\xc3\xb2", 3), false},
      {"empty", "", false},
  };
  // A .pcapng suffix decides alone, even for an empty file. Other names need the first octets of a
  // known form, and three octets fall short of the four-octet forms, so short.cap is not a capture
  // despite its suffix.
  for (const auto& c : cases) EXPECT_EQ(IsCaptureFile(Write(c.name, c.content)), c.capture) << c.name;
  EXPECT_FALSE(IsCaptureFile((dir_.path() / "missing").string()));
  EXPECT_FALSE(IsCaptureFile(dir_.path().string()));
}

TEST_F(PcapFileSource, WhatTheWriterWritesReadsBackTheSame) {
  // Packets as the UDP mirror and the capture sources make them: IPv4, IPv6,
  // and an IPv6 sender seen by a receiver listening on every address.
  const radius::Decoder decoder(testing::BuiltinDictionary());
  // A nanosecond time, so the round trip shows no precision is lost.
  const auto time = util::Timestamp::UTC(1700000000'987654321);
  std::vector<radius::PacketRef> sent;
  sent.push_back(*decoder.DecodeCaptured(Request("alice", 1), *util::IPAddr::Parse("192.0.2.10"), 40000,
                                         *util::IPAddr::Parse("192.0.2.1"), 1812, time));
  sent.push_back(*decoder.DecodeCaptured(Request("bob", 2), *util::IPAddr::Parse("2001:db8::10"), 40001,
                                         *util::IPAddr::Parse("2001:db8::1"), 1813, time));
  // An IPv6 sender paired with an IPv4 zero destination, the form a receiver listening on every
  // address produces.
  sent.push_back(*decoder.DecodeWithAddr(Request("carol", 3), util::IPAddr::Parse("2001:db8::10"), 40002,
                                         util::IPAddr::V4(0u), 1812));
  const std::string path = (dir_.path() / "out.pcap").string();
  {
    // The writer lives in its own block so it is destroyed before the file is opened for reading.
    auto writer = PcapWriter::Create(path);
    ASSERT_TRUE(writer) << writer.error().Message();
    for (const auto& p : sent) ASSERT_TRUE((*writer)->Record(*p));
    ASSERT_TRUE((*writer)->Close());
  }
  // libpcap reads the header, times and the checksums are right.
  char errbuf[PCAP_ERRBUF_SIZE];
  // Opened at nanosecond precision, libpcap puts nanoseconds in tv_usec, hence 987654321 below.
  PcapHandle handle(pcap_open_offline_with_tstamp_precision(path.c_str(), PCAP_TSTAMP_PRECISION_NANO, errbuf));
  ASSERT_TRUE(handle) << errbuf;
  // DLT_RAW: each record starts at the IP header, with no link layer.
  EXPECT_EQ(pcap_datalink(handle.get()), DLT_RAW);
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  ASSERT_EQ(pcap_next_ex(handle.get(), &header, &data), 1);
  EXPECT_EQ(header->ts.tv_sec, 1700000000);
  EXPECT_EQ(header->ts.tv_usec, 987654321);
  uint32_t sum = 0;
  // One's-complement sum of the ten 16-bit words of the first packet's 20-octet IPv4 header, with
  // carries folded back in. A correct checksum makes the total 0xffff.
  for (int i = 0; i < 20; i += 2) sum += (uint32_t{data[i]} << 8) | data[i + 1];
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  EXPECT_EQ(sum, 0xffffu) << "IPv4 header checksum";

  auto back = ReadAll(path);
  ASSERT_TRUE(back.status) << back.status.error().Message();
  ASSERT_EQ(back.packets.size(), sent.size());
  // Each packet's raw bytes, time, ports and source address must survive writing and reading back.
  for (size_t i = 0; i < sent.size(); ++i) {
    const auto& a = *sent[i];
    const auto& b = *back.packets[i];
    EXPECT_EQ(std::vector<uint8_t>(a.Raw().begin(), a.Raw().end()),
              std::vector<uint8_t>(b.Raw().begin(), b.Raw().end()));
    EXPECT_EQ(a.Time().UnixNanos(), b.Time().UnixNanos());
    EXPECT_EQ(a.SrcPort(), b.SrcPort());
    EXPECT_EQ(a.DstPort(), b.DstPort());
    EXPECT_EQ(util::AddrText(a.SrcIP()), util::AddrText(b.SrcIP()));
  }
  EXPECT_EQ(util::AddrText(back.packets[1]->DstIP()), "2001:db8::1");
  EXPECT_EQ(util::AddrText(back.packets[2]->DstIP()), "::") << "the unspecified address, in the sender's family";
}

TEST_F(PcapFileSource, TheWriterRefusesASymbolicLink) {
  const auto target = dir_.Write("precious", "keep me");
  const auto link = dir_.path() / "link.pcap";
  std::filesystem::create_symlink(target, link);
  // Create must fail on the link without writing through it, leaving the target's content as it
  // was.
  auto writer = PcapWriter::Create(link.string());
  ASSERT_FALSE(writer);
  EXPECT_EQ(writer.error().Message(), "open " + link.string() + ": refusing to follow a symbolic link");
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep me");
}

TEST_F(PcapFileSource, ReadingRecordsEveryPacketItHandsOn) {
  const std::string out = (dir_.path() / "copy.pcap").string();
  auto writer = PcapWriter::Create(out);
  ASSERT_TRUE(writer);
  // The writer is passed as the recorder, so each packet the source hands to the queue is also
  // written to copy.pcap.
  auto r = ReadAll(Write("in.pcap", testing::PcapFile(1, MixedCapture())), "", writer->get());
  ASSERT_TRUE(r.status);
  ASSERT_TRUE((*writer)->Close());
  auto copy = ReadAll(out);
  ASSERT_TRUE(copy.status);
  ASSERT_EQ(copy.packets.size(), r.packets.size());
  // dave, reassembled from two fragments, is recorded as one datagram of the full length.
  EXPECT_EQ(copy.packets[2]->GetString("User-Name"), "dave");
  EXPECT_EQ(copy.packets[2]->Length(), r.packets[2]->Length());
}

}  // namespace
}  // namespace vexlon::capture
