// The capture filter setting: a port list or a BPF expression, and the kernel
// filter a live capture installs, run by libpcap's own BPF interpreter on
// hand-made frames.
#include "capture/capture_selection.hpp"

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include "capture/pcap_handle.hpp"
#include "support/frames.hpp"

namespace vexlon::capture {
namespace {

using testing::Bytes;

// An empty or blank setting gives the default port list, and Accepts passes a pair when either
// port is in it: 40000 to 3799 and 1645 to 40000 pass, while 40000 to 53 does not.
TEST(CaptureSelection, DefaultsToTheRadiusPorts) {
  for (const char* setting : {"", "   "}) {
    auto s = CaptureSelection::Parse(setting);
    ASSERT_TRUE(s) << s.error().Message();
    EXPECT_FALSE(s->IsExpression());
    EXPECT_EQ(s->Ports(), (std::vector<uint16_t>{1812, 1813, 1645, 1646, 3799}));
    EXPECT_TRUE(s->Accepts(40000, 3799));
    EXPECT_TRUE(s->Accepts(1645, 40000));
    EXPECT_FALSE(s->Accepts(40000, 53));
  }
}

// Entries are trimmed and a repeat is dropped, keeping first-seen order, so " 18120, 1812 ,18120"
// gives {18120, 1812}; the defaults no longer apply, hence 1813 is refused.
TEST(CaptureSelection, APortListReplacesTheDefault) {
  auto s = CaptureSelection::Parse(" 18120, 1812 ,18120");
  ASSERT_TRUE(s) << s.error().Message();
  EXPECT_EQ(s->Ports(), (std::vector<uint16_t>{18120, 1812}));
  EXPECT_TRUE(s->Accepts(18120, 5));
  EXPECT_FALSE(s->Accepts(1813, 40000));
}

TEST(CaptureSelection, BadPortsAreRefused) {
  // A trailing or doubled comma, zero, and values above 65535 are all refused, and each error
  // names an invalid port.
  for (const char* setting : {"1812,", "0", "65536", "1812,,1813", "99999999999"}) {
    auto s = CaptureSelection::Parse(setting);
    ASSERT_FALSE(s) << setting;
    EXPECT_NE(s.error().Message().find("invalid port"), std::string::npos) << s.error().Message();
  }
}

// A setting that is not a port list is kept whole as an expression, and Accepts then passes every
// port pair, leaving the choice to the kernel filter.
TEST(CaptureSelection, AnythingElseIsAnExpressionThatDecidesAlone) {
  auto s = CaptureSelection::Parse("udp port 18120 and host 192.0.2.1");
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->IsExpression());
  EXPECT_EQ(s->Expression(), "udp port 18120 and host 192.0.2.1");
  EXPECT_TRUE(s->Accepts(5, 6));
  EXPECT_EQ(s->KernelFilter(true), s->Expression());
}

// Whether a compiled filter passes a frame, as the kernel would decide it.
class KernelFilter : public ::testing::Test {
 protected:
  // The filter is compiled on a dead handle of the given link type, with optimisation on and an
  // unknown netmask, then run by libpcap's interpreter on the frame; any compile error fails the
  // test through the EXPECT and prints pcap's message.
  bool Passes(int link, const std::string& expression, const Bytes& frame) {
    PcapHandle dead(pcap_open_dead(link, 65535));
    bpf_program program{};
    EXPECT_EQ(pcap_compile(dead.get(), &program, expression.c_str(), 1, PCAP_NETMASK_UNKNOWN), 0)
        << pcap_geterr(dead.get());
    pcap_pkthdr header{};
    // With caplen equal to len, the frame counts as fully captured.
    header.caplen = header.len = static_cast<uint32_t>(frame.size());
    const bool passes = pcap_offline_filter(&program, &header, frame.data()) != 0;
    pcap_freecode(&program);
    return passes;
  }
  const Bytes payload_ = Bytes(30, 1);
};

TEST_F(KernelFilter, PassesRadiusAndFragmentsAndNothingElse) {
  // The default selection, with VLAN-tagged frames matched too.
  const std::string filter = CaptureSelection().KernelFilter(true);
  // The ethertype comes from the IP version nibble (6 gives 0x86dd, anything else 0x0800), and the
  // listed tags are inserted as VLAN headers.
  auto eth = [](const Bytes& ip, std::vector<uint16_t> tags = {}) {
    return testing::Ethernet((ip[0] >> 4) == 6 ? 0x86dd : 0x0800, ip, tags);
  };
  // Later fragments carry no UDP header, so the cases below expect them to pass on their own.
  const auto v4_fragments = testing::IPv4Fragments("192.0.2.1", 40000, "192.0.2.2", 1812, Bytes(3000, 1), 1400, 5);
  const auto v6_fragments = testing::IPv6Fragments("2001:db8::1", 40000, "2001:db8::2", 1812, Bytes(3000, 1), 1400, 5);
  struct Case {
    const char* name;
    Bytes frame;
    bool passes;
  } cases[] = {
      {"auth", eth(testing::UDPv4("192.0.2.1", 40000, "192.0.2.2", 1812, payload_)), true},
      {"reply", eth(testing::UDPv4("192.0.2.2", 1813, "192.0.2.1", 40000, payload_)), true},
      {"coa", eth(testing::UDPv6("2001:db8::1", 40000, "2001:db8::2", 3799, payload_)), true},
      {"dns", eth(testing::UDPv4("192.0.2.1", 40000, "192.0.2.2", 53, payload_)), false},
      {"tcp 1812", eth(testing::IPv4Packet("192.0.2.1", "192.0.2.2", 6, testing::UDPSegment(1, 1812, payload_))),
       false},
      {"vlan", eth(testing::UDPv4("192.0.2.1", 40000, "192.0.2.2", 1813, payload_), {0x8100}), true},
      {"qinq", eth(testing::UDPv4("192.0.2.1", 40000, "192.0.2.2", 1646, payload_), {0x88a8, 0x8100}), true},
      {"vlan dns", eth(testing::UDPv4("192.0.2.1", 40000, "192.0.2.2", 53, payload_), {0x8100}), false},
      {"v4 first fragment", eth(v4_fragments[0]), true},
      {"v4 later fragment", eth(v4_fragments[1]), true},
      {"v6 later fragment", eth(v6_fragments[2]), true},
  };
  for (const auto& c : cases) EXPECT_EQ(Passes(DLT_EN10MB, filter, c.frame), c.passes) << c.name;
}

// Without VLAN matching, the filter must still compile for Linux cooked captures and select by
// port: 1812 passes and 123 does not.
TEST_F(KernelFilter, WithoutVlansCompilesForCookedCaptures) {
  const std::string filter = CaptureSelection().KernelFilter(false);
  EXPECT_TRUE(Passes(DLT_LINUX_SLL, filter,
                     testing::CookedV1(0x0800, testing::UDPv4("192.0.2.1", 40000, "192.0.2.2", 1812, payload_))));
  EXPECT_FALSE(Passes(DLT_LINUX_SLL, filter,
                      testing::CookedV1(0x0800, testing::UDPv4("192.0.2.1", 40000, "192.0.2.2", 123, payload_))));
}

TEST(InstallFilter, ReportsAnExpressionThatDoesNotCompile) {
  PcapHandle dead(pcap_open_dead(DLT_EN10MB, 65535));
  auto st = InstallFilter(dead.get(), "udp and");
  ASSERT_FALSE(st);
  // An rfind at position 0 checks that the message starts with the quoted expression.
  EXPECT_EQ(st.error().Message().rfind("invalid capture filter \"udp and\": ", 0), 0u) << st.error().Message();
}

}  // namespace
}  // namespace vexlon::capture
