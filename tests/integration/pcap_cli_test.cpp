// The real executable with packet captures: --read of capture files, --write
// read back by tcpdump and tshark, live capture on the loopback interface, and
// the refusals at startup.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/frames.hpp"
#include "support/json_lines.hpp"
#include "support/test_support.hpp"
#include "support/wire.hpp"

namespace vexlon::testing {
namespace {

// Each run gets a HOME that does not exist and UTC time, so the run's surroundings do not depend
// on this machine and times print in UTC, as the assertions spell them out.
const std::vector<std::string> kEnv = {"HOME=/nonexistent", "TZ=UTC"};

// Splits program output into lines and drops empty ones, so a trailing newline or a blank line
// never adds to the line counts the tcpdump and tshark checks assert.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty()) lines.push_back(l);
  }
  return lines;
}

// An Access-Request with the given identifier carrying User-Name, a NAS address and one
// vendor-specific string; the read test expects that string under Mikrotik-Rate-Limit.
Bytes Request(const std::string& user, uint8_t id) {
  return WireBuilder(1, id).String(1, user).IPv4(4, "10.0.0.1").VendorString(14988, 8, "10M/10M").Bytes();
}

// The fraction of a second of a JSON record's timestamp, nine digits.
std::string Fraction(const nlohmann::json& record) {
  std::string ts = record["timestamp"].get<std::string>();
  // The search for the end of the digits starts after the dot, so the date's hyphens are never
  // taken; with no dot the fraction starts empty.
  const size_t dot = ts.find('.');
  std::string digits = dot == std::string::npos ? "" : ts.substr(dot + 1, ts.find_first_of("Z+-", dot) - dot - 1);
  // Pads with zeros, or cuts, to nine digits: "…20.25Z" gives "25" and then "250000000", and a
  // timestamp with no fraction gives "000000000".
  digits.resize(9, '0');
  return digits;
}

// True when this process may execute the file at that path; the read-backs are skipped when a tool
// is absent.
bool Installed(const char* path) { return ::access(path, X_OK) == 0; }

// Runs any program by its path (a read-back tool, or setpriv wrapped around vexlon) and waits for
// its result.
ProcessResult RunProgram(const std::vector<std::string>& argv) { return Process::Program(argv)->Wait(60000); }

TEST(PcapRead, AFileIsReadToItsEndAndTheRunEndsWithItsCounts) {
  TempDir dir;
  // Four frames: a request to 1812, forty zero bytes to port 53, an IPv6 request to 1813 behind an
  // 802.1Q tag, and ten bytes too short for any header; the log below counts them as radius=2,
  // not_radius=1, truncated=1.
  std::vector<CapturedFrame> frames = {
      {1700000000, 250000, Ethernet(0x0800, UDPv4("192.0.2.10", 40000, "192.0.2.1", 1812, Request("alice", 1)))},
      {1700000000, 500000, Ethernet(0x0800, UDPv4("192.0.2.10", 40000, "192.0.2.1", 53, Bytes(40, 0)))},
      {1700000001, 0, Ethernet(0x86dd, UDPv6("2001:db8::10", 40001, "2001:db8::1", 1813, Request("bob", 2)), {0x8100})},
      {1700000002, 0, Bytes(10, 0)},
  };
  // The suffix is recognised in any letter case.
  const auto path = dir.Write("customer.PCAPNG", PcapNgFile(1, frames));
  // With --headless and the json format, stdout carries one JSON record per RADIUS packet, while
  // the banner and log lines go to stderr.
  auto r = RunVexlon({"--read", path.string(), "--headless", "--format", "json"}, 10000, kEnv);
  EXPECT_EQ(r.status, 0) << r.err;
  auto records = JsonLines(r.out);
  // Only the two RADIUS frames become records; the port 53 datagram and the short frame give none.
  ASSERT_EQ(records.size(), 2u) << r.out;
  // 250000 microseconds after second 1700000000 prints as ".25", with the trailing zeros dropped.
  EXPECT_EQ(records[0]["timestamp"], "2023-11-14T22:13:20.25Z");
  EXPECT_EQ(records[0]["src_ip"], "192.0.2.10");
  EXPECT_EQ(records[0]["src_port"], 40000);
  EXPECT_EQ(records[0]["dst_ip"], "192.0.2.1");
  EXPECT_EQ(records[0]["dst_port"], 1812);
  EXPECT_EQ(records[0]["attributes"]["User-Name"], "alice");
  EXPECT_EQ(records[0]["attributes"]["Mikrotik-Rate-Limit"], "10M/10M");
  EXPECT_EQ(records[1]["src_ip"], "2001:db8::10");
  EXPECT_EQ(records[1]["attributes"]["User-Name"], "bob");
  EXPECT_NE(r.err.find("capturing from pcap file " + path.string()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("INFO Capture file read path=" + path.string() +
                       " frames=4 radius=2 not_radius=1 truncated=1 malformed=0"),
            std::string::npos)
      << r.err;
  // "Captured" counts RADIUS packets only, two of the four frames, and both pass the empty filter.
  EXPECT_NE(r.err.find("Captured: 2 packets, Matched: 2"), std::string::npos) << r.err;
}

TEST(PcapRead, TheFilterAndTheTextFormatApplyToFilePackets) {
  TempDir dir;
  std::vector<CapturedFrame> frames;
  // Twenty requests one second apart, cooked framing instead of Ethernet; odd values of i carry
  // the user "odd".
  for (uint8_t i = 0; i < 20; ++i) {
    frames.push_back(
        {1700000000 + i, 0,
         CookedV2(0x0800, UDPv4("192.0.2.10", 40000, "192.0.2.1", 1812, Request(i % 2 ? "odd" : "even", i)))});
  }
  const auto path = dir.Write("any.pcap", PcapFile(276, frames));
  auto r = RunVexlon({"--read", path.string(), "--headless", "-f", "User-Name == odd"}, 10000, kEnv);
  EXPECT_EQ(r.status, 0) << r.err;
  // The first odd one is i=1, one second after 22:13:20, so its text line shows 22:13:21.000; no
  // "even" line may appear.
  EXPECT_NE(r.out.find("22:13:21.000  Access-Request      odd"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("even"), std::string::npos);
  // All twenty are counted as captured, and the filter passes ten of them.
  EXPECT_NE(r.err.find("Captured: 20 packets, Matched: 10"), std::string::npos) << r.err;
}

TEST(PcapRead, AFileThatIsNotACaptureFailsAtOnce) {
  TempDir dir;
  const auto path = dir.Write("notes.pcap", "not a capture\n");
  auto r = RunVexlon({"--read", path.string(), "--headless"}, 10000, kEnv);
  // Status 1 and an error that names the file, with no banner before it, so the content is checked
  // before capture starts.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error: opening capture file \"" + path.string() + "\": "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("capturing from"), std::string::npos) << "no banner before the error";
}

TEST(PcapRead, ACaptureFileIsKnownByItsContentWhateverItsName) {
  TempDir dir;
  const std::vector<CapturedFrame> frames = {
      {1700000000, 0, Ethernet(0x0800, UDPv4("192.0.2.10", 40000, "192.0.2.1", 1812, Request("carol", 3)))}};
  // The name ends in .cap, yet the banner names a pcap file, so the choice of reader rests on the
  // content.
  const auto path = dir.Write("bng-trace.cap", PcapFile(1, frames));
  auto r = RunVexlon({"--read", path.string(), "--headless"}, 10000, kEnv);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("carol"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("capturing from pcap file " + path.string()), std::string::npos) << r.err;
}

TEST(PcapRead, AnyOtherFileIsReadFromItsBeginningAndFollowed) {
  TempDir dir;
  // Plain text in a detail file's layout: a date line, tab-indented attributes, and a blank line
  // ending the record.
  const auto path =
      dir.Write("session.vxcap", "Tue Mar  5 14:03:09 2024\n\tUser-Name = \"early\"\n\tAcct-Status-Type = Start\n\n");
  // A detail file is followed past its end, like a growing log, so here the run ends only through
  // --duration, and that timed end still exits with status 0.
  auto r = RunVexlon({"--read", path.string(), "--headless", "--duration", "700ms"}, 10000, kEnv);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("early"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("capturing from detail file " + path.string()), std::string::npos) << r.err;
}

TEST(PcapWrite, MirroredDatagramsAreWrittenAsTcpdumpAndTsharkReadThem) {
  TempDir dir;
  const auto out = dir.path() / "seen.pcap";
  const int port = FreeUDPPort();
  Process run(
      {"--listen", "127.0.0.1:" + std::to_string(port), "--headless", "--format", "json", "--write", out.string()},
      kEnv);
  // Waiting for the receiver's start line before sending keeps any datagram from reaching a port
  // nobody listens on yet.
  ASSERT_TRUE(run.WaitForStderr("UDP mirror receiver started")) << run.err();
  const std::vector<Bytes> sent = {Request("alice", 1), Request("bob", 2)};
  // The twelve zero bytes are not a RADIUS packet: only two records come out, and tcpdump finds
  // only two packets in the file.
  SendUDP(port, {sent[0], sent[1], Bytes(12, 0)});
  // Waiting for the second user's record before SIGINT makes sure both datagrams were handled
  // before the stop.
  ASSERT_TRUE(run.WaitForStdout("bob")) << run.out();
  run.Signal(SIGINT);
  auto r = run.Wait();
  ASSERT_EQ(r.status, 0) << r.err;
  auto records = JsonLines(r.out);
  ASSERT_EQ(records.size(), 2u);

  // vexlon reads back the same packets, times and addresses (the port is not
  // a RADIUS port, so it is named).
  auto back = RunVexlon(
      {"--read", out.string(), "--pcap-filter", std::to_string(port), "--headless", "--format", "json"}, 10000, kEnv);
  ASSERT_EQ(back.status, 0) << back.err;
  // Whole records compare equal, so timestamps, ports and attributes all survive the write and the
  // read.
  EXPECT_EQ(JsonLines(back.out), records);

  if (Installed("/usr/bin/tcpdump")) {
    // -nn keeps addresses and ports numeric, and -tt prints epoch seconds with six fraction
    // digits, hence the first six digits of the record's fraction.
    auto dump = RunProgram({"/usr/bin/tcpdump", "-nn", "-tt", "-r", out.string()});
    ASSERT_EQ(dump.status, 0) << dump.err;
    auto lines = Lines(dump.out);
    ASSERT_EQ(lines.size(), 2u) << dump.out;
    for (size_t i = 0; i < 2; ++i) {
      // "1797330608.930140 IP 127.0.0.1.56776 > 127.0.0.1.60567: UDP, length 48": microseconds
      const std::string from = "127.0.0.1." + std::to_string(records[i]["src_port"].get<int>());
      // The length tcpdump gives is the UDP payload, which is the RADIUS datagram's own size.
      EXPECT_NE(lines[i].find("." + Fraction(records[i]).substr(0, 6) + " IP " + from + " > 127.0.0.1." +
                              std::to_string(port) + ": UDP, length " + std::to_string(sent[i].size())),
                std::string::npos)
          << lines[i];
    }
  } else {
    // A missing tool skips only its own part; vexlon's read-back above still runs.
    std::cerr << "tcpdump is not installed (package tcpdump): its read-back is skipped\n";
  }
  if (Installed("/usr/bin/tshark")) {
    // -d makes tshark decode the port as RADIUS, the -o options turn on checksum checks, and -T
    // fields prints one line per packet with the chosen fields separated by "|".
    auto fields = RunProgram({"/usr/bin/tshark",
                              "-r",
                              out.string(),
                              "-d",
                              "udp.port==" + std::to_string(port) + ",radius",
                              "-o",
                              "udp.check_checksum:TRUE",
                              "-o",
                              "ip.check_checksum:TRUE",
                              "-T",
                              "fields",
                              "-E",
                              "separator=|",
                              "-e",
                              "frame.time_epoch",
                              "-e",
                              "ip.src",
                              "-e",
                              "udp.srcport",
                              "-e",
                              "ip.dst",
                              "-e",
                              "udp.dstport",
                              "-e",
                              "radius.code",
                              "-e",
                              "radius.User_Name",
                              "-e",
                              "udp.checksum.status",
                              "-e",
                              "ip.checksum.status"});
    ASSERT_EQ(fields.status, 0) << fields.err;
    auto lines = Lines(fields.out);
    ASSERT_EQ(lines.size(), 2u) << fields.out;
    for (size_t i = 0; i < 2; ++i) {
      const auto& rec = records[i];
      // Nanoseconds, the addresses and ports, the decoded packet, and good
      // UDP and IP checksums (status 1).
      EXPECT_NE(lines[i].find("." + Fraction(rec) + "|127.0.0.1|" + std::to_string(rec["src_port"].get<int>()) +
                              "|127.0.0.1|" + std::to_string(port) + "|1|" +
                              rec["attributes"]["User-Name"].get<std::string>() + "|1|1"),
                std::string::npos)
          << lines[i];
    }
  } else {
    std::cerr << "tshark is not installed (package tshark): its read-back is skipped\n";
  }
}

TEST(PcapWrite, RefusedForDetailRecordsAndSymbolicLinks) {
  TempDir dir;
  const auto detail = dir.Write("detail", "");
  const auto out = dir.path() / "out.pcap";
  // Combining --detail with --write fails with status 1 before any output file is made.
  auto r = RunVexlon({"--detail", detail.string(), "--write", out.string(), "--headless"}, 10000, kEnv);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error: --write cannot be used with detail file " + detail.string() +
                       ": its records carry no datagram to write"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(out));

  const auto target = dir.Write("keep", "keep");
  std::filesystem::create_symlink(target, dir.path() / "link.pcap");
  // Listening on port 0 with a link named like a capture: the run must stop at the link and leave
  // the target's four bytes untouched.
  r = RunVexlon({"--listen", "127.0.0.1:0", "--write", (dir.path() / "link.pcap").string(), "--headless"}, 10000, kEnv);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("refusing to follow a symbolic link"), std::string::npos) << r.err;
  EXPECT_EQ(std::filesystem::file_size(target), 4u);
}

// Live capture needs CAP_NET_RAW; without it the run says so, which the
// privilege test checks, and this one cannot run.
TEST(PcapLive, LoopbackTrafficIsCapturedLive) {
  TempDir dir;
  const int port = FreeUDPPort();
  const auto out = dir.path() / "live.pcap";
  // The filter is the test's port alone; frames=2 below shows that only this test's two datagrams
  // were taken from the loopback traffic.
  Process run(
      {"-i", "lo", "--pcap-filter", std::to_string(port), "--headless", "--format", "json", "--write", out.string()},
      kEnv);
  // A failed start is a skip only when the message names CAP_NET_RAW; any other failure fails the
  // test.
  if (!run.WaitForStderr("Interface capture started", 5000)) {
    auto r = run.Wait();
    if (r.err.find("CAP_NET_RAW") != std::string::npos) GTEST_SKIP() << "no permission to capture: " << r.err;
    FAIL() << r.err;
  }
  SendUDP(port, {Request("live-1", 1), Request("live-2", 2)});
  ASSERT_TRUE(run.WaitForStdout("live-2", 5000)) << run.out() << run.err();
  // SIGTERM must also end the run with status 0 and write the stop line.
  run.Signal(SIGTERM);
  auto r = run.Wait();
  EXPECT_EQ(r.status, 0) << r.err;
  auto records = JsonLines(r.out);
  ASSERT_EQ(records.size(), 2u) << r.out;
  EXPECT_EQ(records[0]["dst_port"], port);
  EXPECT_EQ(records[0]["src_ip"], "127.0.0.1");
  EXPECT_NE(r.err.find("capturing from interface lo"), std::string::npos) << r.err;
  // Each datagram is seen once on lo and both are RADIUS; dropped_by_kernel=0 shows no frame was
  // lost.
  EXPECT_NE(r.err.find("INFO Interface capture stopped interface=lo frames=2 radius=2"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("dropped_by_kernel=0"), std::string::npos) << r.err;
  auto back = RunVexlon(
      {"--read", out.string(), "--pcap-filter", std::to_string(port), "--headless", "--format", "json"}, 10000, kEnv);
  // The written file reads back to the same records, so the live timestamps are kept in the file.
  EXPECT_EQ(JsonLines(back.out), records);
}

TEST(PcapLive, WithoutThePrivilegeTheRunFailsAtOnceNamingIt) {
  // Dropping capabilities with setpriv needs root; running as root means that only the missing
  // privilege can make the run fail.
  if (::geteuid() != 0 || !Installed("/usr/bin/setpriv")) {
    GTEST_SKIP() << "needs root and setpriv (util-linux) to drop the capture privilege";
  }
  for (const char* iface : {"lo", "any"}) {
    // Inheritable capabilities are cleared and net_raw and net_admin are removed from the bounding
    // set, so vexlon cannot gain the capture privilege, both on lo and on "any".
    auto r = RunProgram({"/usr/bin/setpriv", "--inh-caps=-all", "--bounding-set=-net_raw,-net_admin", VexlonBinary(),
                         "-i", iface, "--headless"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(std::string("Error: capturing on interface ") + iface +
                         ": permission denied: live capture needs the CAP_NET_RAW privilege"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("capturing from"), std::string::npos) << "fails before the banner";
  }
}

}  // namespace
}  // namespace vexlon::testing
