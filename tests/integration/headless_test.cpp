// The real executable, receiving datagrams on a loopback port in headless mode.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "support/frames.hpp"
#include "support/test_support.hpp"
#include "support/wire.hpp"

namespace vexlon::testing {
namespace {

std::vector<uint8_t> AccessRequest(const std::string& user, uint8_t id = 1) {
  return WireBuilder(1, id)
      .String(1, user)
      .IPv4(4, "10.0.0.1")
      .U32(5, 7)
      .String(31, "aa-bb-cc-dd-ee-ff")
      .VendorString(14988, 8, "10M/10M")
      .Bytes();
}

// Its Acct-Session-Id "sess-1" appears only in this packet's output, so tests wait for it to know
// the packet has been written.
std::vector<uint8_t> AccountingStart(const std::string& user) {
  return WireBuilder(4, 9).String(1, user).U32(40, 1).String(44, "sess-1").IPv4(4, "10.0.0.1").Bytes();
}

// Splits on '\n'. getline yields no element after a final newline, so output ending in '\n' gives
// no empty last line, and "" gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Starts a headless run on a free port and waits until it listens.
struct HeadlessRun {
  // port is declared before proc, so it is initialised first and is valid when Args builds the
  // command line. listening is true only if the start line appears on stderr.
  explicit HeadlessRun(std::vector<std::string> extra, bool stdout_pipe = true)
      : port(FreeUDPPort()), proc(Args(port, std::move(extra)), {"HOME=/nonexistent"}, stdout_pipe) {
    listening = proc.WaitForStderr("UDP mirror receiver started");
  }
  // The listen address and --headless come first, followed by the test's own flags.
  static std::vector<std::string> Args(int port, std::vector<std::string> extra) {
    std::vector<std::string> a{"--listen", "127.0.0.1:" + std::to_string(port), "--headless"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  int port;
  Process proc;
  bool listening = false;
};

TEST(Headless, JsonLinesCarryDecodedPacketsAndTheSummaryFollowsSIGINT) {
  HeadlessRun run({"--format", "json"});
  ASSERT_TRUE(run.listening) << run.proc.err();
  // The 19-byte datagram is too short to decode: it produces no output line and is not counted as
  // captured.
  SendUDP(run.port, {AccessRequest("alice"), AccountingStart("bob"), std::vector<uint8_t>(19, 1)});
  // Waiting for the accounting packet's session id means both decodable packets have reached
  // stdout before the signal.
  ASSERT_TRUE(run.proc.WaitForStdout("sess-1")) << run.proc.out();
  run.proc.Signal(SIGINT);
  auto r = run.proc.Wait();
  EXPECT_EQ(r.status, 0) << r.err;

  auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  auto first = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(first["code"], "Access-Request");
  EXPECT_EQ(first["identifier"], 1);
  EXPECT_EQ(first["src_ip"], "127.0.0.1");
  EXPECT_EQ(first["dst_ip"], "127.0.0.1");
  EXPECT_EQ(first["dst_port"], run.port);
  EXPECT_TRUE(first["src_port"].is_number());
  EXPECT_EQ(first["attributes"]["User-Name"], "alice");
  EXPECT_EQ(first["attributes"]["NAS-IP-Address"], "10.0.0.1");
  EXPECT_EQ(first["attributes"]["NAS-Port"], 7);
  EXPECT_EQ(first["attributes"]["Mikrotik-Rate-Limit"], "10M/10M");
  auto second = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(second["code"], "Accounting-Request");
  EXPECT_EQ(second["attributes"]["Acct-Status-Type"], "Start");

  // The banner names the exact listen address, including the port chosen for this run.
  EXPECT_NE(r.err.find("Vexlon 0.1.0 — capturing from UDP mirror 127.0.0.1:" + std::to_string(run.port) + "\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(" INFO Shutting down...\n"), std::string::npos) << r.err;
  // Three datagrams were sent but the summary counts two, because the undecodable one is left out.
  // The duration may be milliseconds or seconds, and the rate has one decimal.
  std::regex summary(
      R"(\n--- Vexlon statistics ---\nCaptured: 2 packets, Matched: 2, Duration: [0-9.]+m?s \([0-9]+\.[0-9] pps\)\n)");
  EXPECT_TRUE(std::regex_search(r.err, summary)) << r.err;
}

TEST(Headless, EachFormatWritesThePacket) {
  struct Case {
    const char* format;
    std::vector<std::string> want;
  } cases[] = {
      {"text",
       {"  Access-Request      carol                 NAS=10.0.0.1         127.0.0.1:",
        "    User-Name                      = carol\n", "    Mikrotik-Rate-Limit            = 10M/10M\n"}},
      {"csv",
       {"timestamp,code,identifier,src_ip,src_port,dst_ip,dst_port,User-Name,NAS-IP-Address,"
        "Framed-IP-Address,Calling-Station-Id,Called-Station-Id,Acct-Session-Id,Acct-Status-Type\n",
        ",Access-Request,1,127.0.0.1,", ",carol,10.0.0.1,,aa-bb-cc-dd-ee-ff,,,\n"}},
      {"detail", {"\tPacket-Type = Access-Request\n", "\tUser-Name = \"carol\"\n", "\tNAS-Port = 7\n"}},
  };
  // Each format gets its own run, so every check sees one packet in a fresh output.
  for (const auto& c : cases) {
    HeadlessRun run({"--format", c.format});
    ASSERT_TRUE(run.listening) << run.proc.err();
    SendUDP(run.port, {AccessRequest("carol")});
    ASSERT_TRUE(run.proc.WaitForStdout("carol")) << c.format;
    // SIGTERM ends the run like SIGINT, with status 0 and the summary.
    run.proc.Signal(SIGTERM);
    auto r = run.proc.Wait();
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& piece : c.want) EXPECT_NE(r.out.find(piece), std::string::npos) << c.format << ":\n" << r.out;
    EXPECT_NE(r.err.find("Captured: 1 packets, Matched: 1"), std::string::npos) << r.err;
  }
}

TEST(Headless, FilterSelectsPackets) {
  HeadlessRun run({"--format", "json", "--filter", "User-Name contains \"guest\""});
  ASSERT_TRUE(run.listening) << run.proc.err();
  // The match ignores case: "Guest-7" matches "guest", while alice and bob do not.
  SendUDP(run.port, {AccessRequest("alice"), AccessRequest("Guest-7"), AccessRequest("bob")});
  ASSERT_TRUE(run.proc.WaitForStdout("Guest-7"));
  // The third packet proves the second was not followed by anything else.
  SendUDP(run.port, {AccessRequest("guest-last")});
  ASSERT_TRUE(run.proc.WaitForStdout("guest-last"));
  run.proc.Signal(SIGTERM);
  auto r = run.proc.Wait();
  EXPECT_EQ(Lines(r.out).size(), 2u) << r.out;
  EXPECT_NE(r.err.find("(filter: User-Name contains \"guest\")"), std::string::npos) << r.err;
  // Captured counts every decoded packet (4); Matched counts only those the filter passed (Guest-7
  // and guest-last).
  EXPECT_NE(r.err.find("Captured: 4 packets, Matched: 2"), std::string::npos) << r.err;
}

TEST(Headless, DurationEndsTheRunWithAnEmptySummary) {
  HeadlessRun run({"--duration", "1s", "--format", "csv"});
  ASSERT_TRUE(run.listening) << run.proc.err();
  // 5000 ms leaves ample room for the one-second duration to end the run unaided.
  auto r = run.proc.Wait(5000);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");  // CSV writes not even its header without a packet
  // The limit counts from startup, the summary's clock from the loop's start,
  // so a slow startup shows less than the full second.
  std::regex summary(R"(Captured: 0 packets, Matched: 0, Duration: ([0-9]{3}ms|1(\.[0-9]+)?s) \(0\.0 pps\)\n$)");
  // Accepts, for example, "987ms", "1s" or "1.002s", and must be the last thing on stderr.
  EXPECT_TRUE(std::regex_search(r.err, summary)) << r.err;
}

TEST(Headless, ReaderClosingThePipeEndsTheRunWithTheError) {
  HeadlessRun run({"--format", "json"});
  ASSERT_TRUE(run.listening) << run.proc.err();
  SendUDP(run.port, {AccessRequest("first")});
  ASSERT_TRUE(run.proc.WaitForStdout("first"));
  // Closing the test's read end makes vexlon's next write fail.
  run.proc.CloseStdout();
  // Output is written only when a packet arrives, so packets are sent until the error shows up.
  // That is at most 20 rounds of 100 ms each.
  for (int i = 0; i < 20 && !run.proc.WaitForStderr("Error:", 100); ++i) SendUDP(run.port, {AccessRequest("more")});
  auto r = run.proc.Wait();
  // Output failing is an error exit, yet the summary is still printed.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("--- Vexlon statistics ---"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Error: writing output: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("broken pipe"), std::string::npos) << r.err;
}

TEST(Headless, SecondSignalDoesNotAbortTheSummary) {
  HeadlessRun run({});
  ASSERT_TRUE(run.listening) << run.proc.err();
  run.proc.Signal(SIGINT);
  // Repeated signals must not cut the shutdown short: the run still exits 0 with its summary.
  run.proc.Signal(SIGINT);
  run.proc.Signal(SIGTERM);
  auto r = run.proc.Wait();
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Captured: 0 packets"), std::string::npos) << r.err;
}

TEST(Startup, MessagesAndExitStatuses) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // exact standard output ("" when any)
    std::string err_piece;
    bool banner;
  } cases[] = {
      {{},
       0,
       "Vexlon 0.1.0\nNo capture source specified. Use --interface, --detail, --listen, or --read.\n"
       "Run 'vexlon --help' for usage information.\n",
       "",
       false},
      {{"--version"}, 0, "vexlon version 0.1.0 (commit: none, built: 2026-03-25T03:33:05Z)\n", "", false},
      {{"--listen", ":0", "--detail", "/tmp/x"},
       1,
       "",
       "Error: only one capture source can be specified at a time\n",
       false},
      {{"--bogus"}, 1, "", "Error: unknown flag: --bogus\n", false},
      {{"--listen", ":0", "--duration", "soon"},
       1,
       "",
       "Error: invalid argument \"soon\" for \"--duration\" flag: time: invalid duration \"soon\"\n",
       false},
      {{"--listen", "127.0.0.1:0", "--headless", "--format", "xml"},
       1,
       "",
       "Error: unknown format \"xml\" (supported: text, json, csv, detail, transactions)\n",
       true},
      {{"--listen", "127.0.0.1:0", "--headless", "--filter", "User-Name =="}, 1, "", "Error: invalid filter: ", false},
  };
  for (const auto& c : cases) {
    auto r = RunVexlon(c.args, 10000, {"HOME=/nonexistent"});
    EXPECT_EQ(r.status, c.status) << r.err;
    // For error cases the expected output is "", so stdout must be empty. Success cases compare
    // the whole text.
    if (!c.out.empty() || c.status == 1) {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_NE(r.err.find(c.err_piece), std::string::npos) << r.err;
    // Only the unknown-format case reaches the banner, so that check runs after the source is
    // announced, while the others stop before it.
    EXPECT_EQ(r.err.find("capturing from") != std::string::npos, c.banner) << r.err;
    EXPECT_EQ(r.err.find("Vexlon statistics"), std::string::npos) << r.err;
  }
}

// Packet-capture sources open before the run starts: what cannot be captured
// from stops the program before the banner, and nothing is summarised.
TEST(Startup, PcapSourcesThatCannotOpenFailBeforeTheBanner) {
  TempDir dir;
  // The trace is a real file, so the two filter cases fail on the filter rather than on opening
  // the file.
  const std::string trace = dir.Write("trace.pcap", PcapFile(1, {})).string();
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--interface", "vexlon-none0"}, "Error: capturing on interface vexlon-none0: "},
      {{"--read", "no-such-trace.PCAPNG"},
       "Error: opening capture file \"no-such-trace.PCAPNG\": open no-such-trace.PCAPNG: no such file or directory\n"},
      {{"--read", trace, "--pcap-filter", "1812,x"}, "Error: invalid capture filter \"1812,x\": "},
      {{"--read", trace, "--pcap-filter", "1812,0"}, "Error: invalid port \"0\" in the capture filter"},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    args.push_back("--headless");
    auto r = RunVexlon(args, 10000, {"HOME=/nonexistent"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("capturing from"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Vexlon statistics"), std::string::npos) << r.err;
  }
}

// A capture source that fails ends the run with status 1: the log line, then
// the summary, then the error, so a script can tell it from a good run.
TEST(Startup, FailingCaptureSourceEndsWithStatusOne) {
  // This run keeps the port bound, so the in-use case's bind fails.
  HeadlessRun first({});
  ASSERT_TRUE(first.listening);
  TempDir dir;
  const std::string in_use = "127.0.0.1:" + std::to_string(first.port);
  const std::string missing = (dir.path() / "no-such-detail").string();
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--listen", in_use}, "listening on " + in_use + ": bind: address already in use"},
      {{"--listen", "no-such-host.invalid:1812"},
       "resolving listen address \"no-such-host.invalid:1812\": lookup "
       "no-such-host.invalid: "},
      {{"--detail", missing},
       "opening detail file \"" + missing + "\": open " + missing + ": no such file or directory"},
      {{"--detail", dir.path().string()}, "reading detail file: "},
  };
  for (const auto& c : cases) {
    // The last argument names the case in any failure message.
    SCOPED_TRACE(c.args.back());
    auto args = c.args;
    args.push_back("--headless");
    auto r = RunVexlon(args, 10000, {"HOME=/nonexistent"});
    EXPECT_EQ(r.status, 1) << r.err;
    const size_t logged = r.err.find(" ERROR Capture error ");
    const size_t summary = r.err.find("Captured: 0 packets, Matched: 0");
    // rfind picks the final error line, since the logged line earlier may carry the same text.
    const size_t error = r.err.rfind("Error: capture failed: " + c.error);
    ASSERT_NE(logged, std::string::npos) << r.err;
    ASSERT_NE(summary, std::string::npos) << r.err;
    ASSERT_NE(error, std::string::npos) << r.err;
    EXPECT_LT(logged, summary) << r.err;
    // The order must be log line, then summary, then error.
    EXPECT_LT(summary, error) << r.err;
  }
}

// A filter name the dictionary does not know is no error, but the run says so.
TEST(Headless, UnknownFilterNamesAreReported) {
  struct Case {
    std::string filter;
    std::string warning;  // "" when none is expected
  } cases[] = {
      {"User-Name == bob AND 3GPP-IMSI == \"1\"", ""},
      {"Usr-Name == bob", "WARN Filter names attributes the dictionary does not know names=Usr-Name\n"},
      {"packet.Type == Access-Request OR user-name == x",
       "WARN Filter names attributes the dictionary does not know names=\"packet.Type (did you mean packet.type?), "
       "user-name (did you mean User-Name?)\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    // Port 0 and a 200 ms duration let each run end by itself.
    auto r = RunVexlon({"--listen", "127.0.0.1:0", "--headless", "--duration", "200ms", "--filter", c.filter}, 10000,
                       {"HOME=/nonexistent"});
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.warning.empty()) {
      // Every name in the first filter is known, so no WARN line of any kind may appear.
      EXPECT_EQ(r.err.find("WARN"), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    }
  }
}

// Port 0 lets the system choose: the start line says which port it chose, and
// packets show it as their destination port.
TEST(Headless, ListenOnPortZeroLogsTheBoundPort) {
  Process proc({"--listen", "127.0.0.1:0", "--headless", "--format", "json"}, {"HOME=/nonexistent"});
  ASSERT_TRUE(proc.WaitForStderr("UDP mirror receiver started")) << proc.err();
  ASSERT_TRUE(proc.WaitForStderr("\n")) << proc.err();
  std::smatch m;
  const std::string err = proc.err();
  ASSERT_TRUE(std::regex_search(
      err, m, std::regex(R"(INFO UDP mirror receiver started addr=127\.0\.0\.1:0 bound=127\.0\.0\.1:(\d+)\n)")))
      << err;
  // The chosen port comes from the bound= field of the start line.
  const int port = std::stoi(m[1]);
  ASSERT_GT(port, 0);
  SendUDP(port, {AccessRequest("zero")});
  ASSERT_TRUE(proc.WaitForStdout("zero")) << proc.out();
  proc.Signal(SIGINT);
  auto r = proc.Wait();
  EXPECT_EQ(r.status, 0) << r.err;
  // at(0) throws if the run printed nothing, instead of reading past the vector.
  auto packet = nlohmann::json::parse(Lines(r.out).at(0));
  EXPECT_EQ(packet["dst_port"], port);
  EXPECT_EQ(packet["dst_ip"], "127.0.0.1");
}

// Datagrams that do not decode are counted by reason and reported once, at the
// end of the run; a run without any reports nothing.
TEST(Headless, UndecodableDatagramsAreCountedByReason) {
  // Overwrites the big-endian length field in bytes 2 and 3; for example, 5000 becomes 0x13 and
  // 0x88.
  auto declared = [](std::vector<uint8_t> d, uint16_t length) {
    d[2] = static_cast<uint8_t>(length >> 8);
    d[3] = static_cast<uint8_t>(length);
    return d;
  };
  const auto good = AccessRequest("fine");
  // Attribute areas with one framing fault after a good User-Name.
  auto with_tail = [&](std::vector<uint8_t> tail) {
    auto d = WireBuilder(1).String(1, "a").Bytes();
    d.insert(d.end(), tail.begin(), tail.end());
    return declared(d, static_cast<uint16_t>(d.size()));
  };
  // {5, 1} gives a length below 2, {5} is a lone type byte, and {5, 9, 0} claims 9 bytes where
  // only 3 remain.
  const auto bad_attr = with_tail({5, 1});
  const auto stray = with_tail({5});
  const auto overrun = with_tail({5, 9, 0});
  // The 19- and 5-byte datagrams are too short. A declared length of 5000 or 19 is an invalid
  // packet length, a declared length 10 bytes past the data exceeds it, and the two copies of
  // bad_attr make the count of 2.
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> datagrams;
    std::string line;  // "" when no WARN line is expected
  } cases[] = {
      {"none", {good}, ""},
      {"short and long",
       {std::vector<uint8_t>(19, 1), std::vector<uint8_t>(5, 1), declared(good, 5000), good},
       "WARN Undecodable datagrams dropped count=3 reasons=\"packet too short: 2, invalid packet length: 1\"\n"},
      {"every framing fault",
       {declared(good, 19), declared(good, static_cast<uint16_t>(good.size() + 10)), bad_attr, stray, overrun, bad_attr,
        good},
       "WARN Undecodable datagrams dropped count=6 reasons=\"invalid packet length: 1, packet length exceeds "
       "available data: 1, truncated attribute: 1, invalid attribute length: 2, attribute length exceeds remaining "
       "data: 1\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessRun run({"--format", "json"});
    ASSERT_TRUE(run.listening) << run.proc.err();
    SendUDP(run.port, c.datagrams);
    // Each case sends the good "fine" packet last, and waiting for it comes before the signal.
    ASSERT_TRUE(run.proc.WaitForStdout("fine")) << run.proc.out();
    run.proc.Signal(SIGINT);
    auto r = run.proc.Wait();
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.line.empty()) {
      EXPECT_EQ(r.err.find("Undecodable"), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
      // The first and last positions match only if the report appears exactly once.
      EXPECT_EQ(r.err.find("Undecodable"), r.err.rfind("Undecodable")) << r.err;
    }
  }
}

}  // namespace
}  // namespace vexlon::testing
