#include "auth/ledger.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "auth/verifier.hpp"
#include "auth_test_packets.hpp"

namespace vexlon::auth {
namespace {

using testing::DecodeBetween;
using testing::Sign;

// Three NASes send signed accounting requests; the book holds the wrong
// secret for one of them only: that one, and only it, is reported, once.
TEST(Ledger, AWrongSecretForOneClientAmongSeveral) {
  const std::map<std::string, std::string> actual = {
      {"10.0.0.1", "first"}, {"10.0.0.2", "second"}, {"10.0.0.3", "third"}};
  Verifier verifier(SecretBook::Make("", {{"10.0.0.1", "first"}, {"10.0.0.2", "typo"}, {"10.0.0.0/24", "third"}}));
  for (int round = 0; round < 4; ++round) {
    for (const auto& [nas, secret] : actual) {
      vexlon::testing::WireBuilder wire(4, static_cast<uint8_t>(round));
      wire.U32(40, 1).String(44, "s-" + std::to_string(round));
      std::vector<uint8_t> bytes = wire.Bytes();
      Sign(bytes, secret, true);
      verifier.Check(*DecodeBetween(bytes, nas, "10.0.0.9"), nullptr);
    }
    // Reported once the pattern holds (three failures), not before.
    const auto wrong = verifier.Counts().TakeWrongSecrets(3);
    const std::vector<util::IPAddr> expected =
        round == 2 ? std::vector<util::IPAddr>{*util::IPAddr::Parse("10.0.0.2")} : std::vector<util::IPAddr>{};
    EXPECT_EQ(wrong, expected) << round;
  }
  const ChecksSnapshot snapshot = verifier.Counts().Snapshot();
  ASSERT_EQ(snapshot.clients.size(), 3u);
  for (const ClientChecks& c : snapshot.clients) {
    SCOPED_TRACE(c.address.ToString());
    const bool typo = c.address == *util::IPAddr::Parse("10.0.0.2");
    EXPECT_EQ(c.WrongSecret(), typo);
    EXPECT_EQ(c.checkable, 4u);
    EXPECT_EQ(c.failed, typo ? 4u : 0u);
    EXPECT_EQ(c.authenticator[static_cast<size_t>(transaction::Verdict::Valid)], typo ? 0u : 4u);
  }
  ASSERT_EQ(snapshot.servers.size(), 1u);
  EXPECT_EQ(snapshot.servers[0].address, *util::IPAddr::Parse("10.0.0.9"));
}

// Many clients and servers, IPv4 and IPv6 (an IPv6 address beginning with an
// IPv4 address's octets among them), each packet counted to its own, in order
// of first appearance; past the cap, packets are counted as untracked.
TEST(Ledger, CountsEveryEndpointApartUpToTheCap) {
  constexpr size_t kCap = 1500;
  Ledger ledger(kCap);
  std::vector<util::IPAddr> addresses;
  for (int i = 0; i < 1000; ++i) {
    addresses.push_back(*util::IPAddr::Parse("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250)));
    const std::string hex = fmt::format("{:x}", i);
    addresses.push_back(*util::IPAddr::Parse("a01:" + hex + "::1"));
  }
  addresses.push_back(*util::IPAddr::Parse("a01:0::"));  // the octets of 10.1.0.0, then zeros
  const util::IPAddr server = *util::IPAddr::Parse("10.255.0.1");
  transaction::PacketChecks checks;
  checks.warnings = transaction::kAccessRequestWithoutMessageAuthenticator;
  // Client i sends i % 3 + 1 packets, in rounds, so lookups interleave.
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < addresses.size(); ++i) {
      if (static_cast<int>(i % 3) >= round) ledger.Add(addresses[i], server, 1, checks, false);
    }
  }
  ledger.Publish();  // as the feed does after each burst
  const ChecksSnapshot snapshot = ledger.Snapshot();
  ASSERT_EQ(snapshot.clients.size(), kCap);
  uint64_t counted = 0, sent = 0;
  for (size_t i = 0; i < addresses.size(); ++i) sent += i % 3 + 1;
  for (size_t i = 0; i < kCap; ++i) {
    ASSERT_EQ(snapshot.clients[i].address, addresses[i]) << i;
    EXPECT_EQ(snapshot.clients[i].packets, i % 3 + 1) << addresses[i].ToString();
    EXPECT_EQ(snapshot.clients[i].access_requests, i % 3 + 1) << addresses[i].ToString();
    counted += snapshot.clients[i].packets;
  }
  EXPECT_EQ(snapshot.untracked, sent - counted);
  ASSERT_EQ(snapshot.servers.size(), 1u);
  EXPECT_EQ(snapshot.servers[0].warnings[0], sent) << "the server saw every packet, and the flag of each";
}

// What require_message_authenticator = auto decides from a client's
// Access-Requests, in order: with (M) or without (-) a Message-Authenticator.
// Each flag a packet raises is counted under its own bit, for its client and
// its server, however many it raises at once.
TEST(Ledger, CountsEachFlagUnderItsOwnBit) {
  Ledger ledger;
  const auto nas = util::IPAddr::Parse("10.0.0.1");
  const auto server = util::IPAddr::Parse("10.0.0.9");
  for (const int warnings : {0x31, 0x31, 0x04, 0x00, 0x3f}) {
    transaction::PacketChecks checks;
    checks.warnings = static_cast<uint8_t>(warnings);
    ledger.Add(nas, server, 1, checks, false);
  }
  ledger.Publish();
  const ChecksSnapshot snapshot = ledger.Snapshot();
  ASSERT_EQ(snapshot.clients.size(), 1u);
  ASSERT_EQ(snapshot.servers.size(), 1u);
  const std::array<uint64_t, transaction::kWarningCount> want = {3, 1, 2, 1, 3, 3};
  EXPECT_EQ(snapshot.clients[0].warnings, want);
  EXPECT_EQ(snapshot.servers[0].warnings, want);
}

TEST(Ledger, RequireMessageAuthenticatorAuto) {
  const struct {
    const char* sequence;
    RequireDecision decision;
    uint64_t would_drop;
  } cases[] = {
      {"", RequireDecision::NoAccessRequests, 0}, {"MMM", RequireDecision::Required, 0},
      {"--M", RequireDecision::RequiredLate, 0},  {"M-M-", RequireDecision::RequiredLate, 2},
      {"---", RequireDecision::NotRequired, 0},
  };
  for (const auto& c : cases) {
    Ledger ledger;
    const auto nas = util::IPAddr::Parse("10.0.0.1");
    for (const char* s = c.sequence; *s != '\0'; ++s) {
      transaction::PacketChecks checks;
      checks.message_authenticator = *s == 'M' ? transaction::Verdict::Unverifiable : transaction::Verdict::Absent;
      ledger.Add(nas, util::IPAddr::Parse("10.0.0.9"), 1, checks, false);
    }
    ledger.Publish();
    const ChecksSnapshot snapshot = ledger.Snapshot();
    if (*c.sequence == '\0') {
      EXPECT_TRUE(snapshot.clients.empty());
      continue;
    }
    ASSERT_EQ(snapshot.clients.size(), 1u);
    EXPECT_EQ(snapshot.clients[0].require, c.decision) << c.sequence;
    EXPECT_EQ(snapshot.clients[0].would_drop, c.would_drop) << c.sequence;
  }
}

}  // namespace
}  // namespace vexlon::auth
