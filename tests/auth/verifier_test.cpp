#include "auth/verifier.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth/revealer.hpp"
#include "auth_test_packets.hpp"
#include "support/radius_message.hpp"
#include "transaction/codes.hpp"
#include "transaction/tracker.hpp"

namespace vexlon::auth {
namespace {

using testing::DecodeBetween;
using testing::FromHex;
using testing::kRFCAccessAccept;
using testing::kRFCAccessRequest;
using testing::kRFCSecret;
using testing::Sign;
using transaction::PacketChecks;
using transaction::Verdict;

std::string Hex(const Digest& d) {
  std::string out;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (uint8_t b : d) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

SecretBook Book(std::string default_secret, std::map<std::string, std::string> overrides = {}) {
  return SecretBook::Make(std::move(default_secret), overrides);
}

TEST(Digest, KnownAnswers) {
  Md5 md5;
  HmacMd5 hmac;
  EXPECT_EQ(Hex(md5.Of({})), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Hex(md5.Of({AsBytes("a"), AsBytes("bc")})), "900150983cd24fb0d6963f7d28e17f72");
  // RFC 2104's second vector.
  EXPECT_EQ(Hex(hmac.Of(AsBytes("Jefe"), {AsBytes("what do ya want for nothing?")})),
            "750c783e6ab0b503eaa86e310a5db738");
}

TEST(SecretBook, LongestPrefixThenDefault) {
  const SecretBook book = Book("fallback", {{"10.0.0.0/8", "wide"},
                                            {"10.1.0.0/16", "narrow"},
                                            {"10.1.2.3", "host"},
                                            {"2001:db8::/32", "six"},
                                            {"10.9.9.9", ""}});
  const struct {
    const char* address;
    const char* secret;
  } cases[] = {{"10.1.2.3", "host"},   {"10.1.2.4", "narrow"},      {"10.2.0.1", "wide"}, {"192.0.2.1", "fallback"},
               {"2001:db8::5", "six"}, {"::ffff:10.1.2.3", "host"}, {"10.9.9.9", "wide"}};
  for (const auto& c : cases) {
    auto found = book.Find(util::IPAddr::Parse(c.address));
    ASSERT_TRUE(found.has_value()) << c.address;
    EXPECT_EQ(*found, c.secret) << c.address;
  }
  EXPECT_EQ(book.Find(std::nullopt), std::optional<std::string_view>("fallback"));
  EXPECT_FALSE(Book("", {{"10.0.0.0/8", "wide"}}).Find(util::IPAddr::Parse("192.0.2.1")).has_value());
}

TEST(SecretBook, AKeyThatIsNoAddressIsLeftOutAndNamed) {
  std::vector<std::string> ignored;
  const SecretBook book = SecretBook::Make("", {{"nas.example.com", "hunter2"}, {"10.0.0.1", "one"}}, &ignored);
  EXPECT_EQ(ignored, std::vector<std::string>{"nas.example.com"});
  EXPECT_FALSE(book.Find(util::IPAddr::Parse("10.0.0.2")).has_value());
  EXPECT_EQ(book.Find(util::IPAddr::Parse("10.0.0.1")), std::optional<std::string_view>("one"));
}

TEST(Verifier, RFC2865Exchange) {
  const auto request = DecodeBetween(kRFCAccessRequest, "192.168.1.16", "192.168.1.1");
  const auto accept = DecodeBetween(kRFCAccessAccept, "192.168.1.1", "192.168.1.16", 1812, 1645);
  Verifier verifier(Book(std::string(kRFCSecret)));
  const PacketChecks asked = verifier.Check(*request, nullptr);
  EXPECT_EQ(asked.authenticator, Verdict::NotChecked);  // a nonce, nothing to prove
  EXPECT_EQ(asked.message_authenticator, Verdict::Absent);
  EXPECT_EQ(asked.warnings, transaction::kAccessRequestWithoutMessageAuthenticator);
  const PacketChecks answered = verifier.Check(*accept, request.Get());
  EXPECT_EQ(answered.authenticator, Verdict::Valid);
  EXPECT_TRUE(answered.Authentic());
  EXPECT_EQ(answered.warnings, transaction::kAnswerWithoutMessageAuthenticator);
  EXPECT_EQ(verifier.Check(*accept, nullptr).authenticator, Verdict::Unverifiable);

  Verifier wrong(Book("xyzzy5462"));
  EXPECT_EQ(wrong.Check(*accept, request.Get()).authenticator, Verdict::Invalid);
  Verifier none(Book(""));
  EXPECT_EQ(none.Check(*accept, request.Get()).authenticator, Verdict::Unverifiable);

  // One flipped bit anywhere in the answer, or in the request it answers, fails it.
  for (size_t at : {size_t{1}, size_t{5}, size_t{22}, kRFCAccessAccept.size() - 1}) {
    std::vector<uint8_t> flipped = kRFCAccessAccept;
    flipped[at] ^= 0x01;
    const auto forged = DecodeBetween(flipped, "192.168.1.1", "192.168.1.16", 1812, 1645);
    EXPECT_EQ(verifier.Check(*forged, request.Get()).authenticator, Verdict::Invalid) << at;
  }
}

TEST(Revealer, RFC2865PasswordOnlyWithTheRightSecret) {
  const auto request = DecodeBetween(kRFCAccessRequest, "192.168.1.16", "192.168.1.1");
  const SecretBook right = Book(std::string(kRFCSecret));
  const SecretBook wrong = Book("not-the-secret");
  const SecretBook none = Book("");
  auto revealed = Revealer(vexlon::testing::BuiltinDictionary(), right).Reveal(*request, nullptr);
  ASSERT_EQ(revealed.size(), 1u);
  EXPECT_EQ(request->Attributes()[revealed[0].index].Name(), "User-Password");
  EXPECT_EQ(revealed[0].text, "arctangent");
  EXPECT_FALSE(revealed[0].garbage);
  revealed = Revealer(vexlon::testing::BuiltinDictionary(), wrong).Reveal(*request, nullptr);
  ASSERT_EQ(revealed.size(), 1u);
  EXPECT_TRUE(revealed[0].garbage);
  EXPECT_EQ(revealed[0].text, kGarbageText);
  EXPECT_TRUE(Revealer(vexlon::testing::BuiltinDictionary(), none).Reveal(*request, nullptr).empty());
}

// A Tunnel-Password (tag 1) in an Access-Accept, salted and hidden with the
// request's authenticator as RFC 2868 section 3.5 describes.
TEST(Revealer, TunnelPasswordInAnAnswer) {
  const auto request = DecodeBetween(kRFCAccessRequest, "192.168.1.16", "192.168.1.1");
  const std::string clear = "tunnel-pw";
  std::vector<uint8_t> plain(16, 0);
  plain[0] = static_cast<uint8_t>(clear.size());
  std::copy(clear.begin(), clear.end(), plain.begin() + 1);
  const std::vector<uint8_t> salt = {0x85, 0x12};
  Md5 md5;
  const Digest b = md5.Of({AsBytes(kRFCSecret), request->Authenticator(), salt});
  std::vector<uint8_t> value = {0x01, salt[0], salt[1]};
  for (size_t i = 0; i < 16; ++i) value.push_back(static_cast<uint8_t>(plain[i] ^ b[i]));
  vexlon::testing::WireBuilder wire(2, 0);
  wire.Raw(69, value);
  const auto accept = DecodeBetween(wire.Bytes(), "192.168.1.1", "192.168.1.16", 1812, 1645);
  const SecretBook book = Book(std::string(kRFCSecret));  // the revealer keeps a reference to it
  Revealer revealer(vexlon::testing::BuiltinDictionary(), book);
  auto revealed = revealer.Reveal(*accept, request.Get());
  ASSERT_EQ(revealed.size(), 1u);
  EXPECT_EQ(revealed[0].text, clear);
  EXPECT_TRUE(revealer.Reveal(*accept, nullptr).empty());  // without its request, no salt to undo
}

struct MessageAuthenticatorCase {
  const char* name;
  uint8_t code;
  bool signed_request;
  bool corrupt;
  Verdict authenticator;
  Verdict message_authenticator;
};

// Every code's Message-Authenticator, computed as its sender computes it.
TEST(Verifier, MessageAuthenticatorPerCode) {
  const std::string secret = "s3cr3t-for-tests";
  const auto request = DecodeBetween(kRFCAccessRequest, "10.0.0.1", "10.0.0.2");
  const std::vector<uint8_t> request_auth(request->Authenticator().begin(), request->Authenticator().end());
  const MessageAuthenticatorCase cases[] = {
      {"Access-Request", 1, false, false, Verdict::NotChecked, Verdict::Valid},
      {"Status-Server", 12, false, false, Verdict::NotChecked, Verdict::Valid},
      {"Accounting-Request", 4, true, false, Verdict::Valid, Verdict::Valid},
      {"CoA-Request", 43, true, false, Verdict::Valid, Verdict::Valid},
      {"Disconnect-Request", 40, true, false, Verdict::Valid, Verdict::Valid},
      {"Access-Accept", 2, false, false, Verdict::Valid, Verdict::Valid},
      {"Access-Challenge", 11, false, false, Verdict::Valid, Verdict::Valid},
      {"CoA-NAK", 45, false, false, Verdict::Valid, Verdict::Valid},
      {"Access-Request, one byte flipped", 1, false, true, Verdict::NotChecked, Verdict::Invalid},
      {"Accounting-Request, one byte flipped", 4, true, true, Verdict::Invalid, Verdict::Invalid},
      {"Disconnect-ACK, one byte flipped", 41, false, true, Verdict::Invalid, Verdict::Invalid},
  };
  for (const auto& c : cases) {
    const bool answer = transaction::IsAnswer(c.code);
    vexlon::testing::WireBuilder wire(c.code, 7);
    wire.Raw(80, std::vector<uint8_t>(16, 0)).String(1, "bob").Raw(33, {1, 2, 3});
    std::vector<uint8_t> bytes = wire.Bytes();
    Sign(bytes, secret, c.signed_request, answer ? request_auth : std::vector<uint8_t>{});
    if (c.corrupt) bytes[bytes.size() - 2] ^= 0x40;
    const auto packet = answer ? DecodeBetween(bytes, "10.0.0.2", "10.0.0.1", 1812, 1645)
                               : DecodeBetween(bytes, "10.0.0.1", "10.0.0.2");
    Verifier verifier(Book(secret));
    const PacketChecks checks = verifier.Check(*packet, answer ? request.Get() : nullptr);
    EXPECT_EQ(checks.authenticator, c.authenticator) << c.name;
    EXPECT_EQ(checks.message_authenticator, c.message_authenticator) << c.name;
    EXPECT_EQ(checks.Forged(), c.corrupt) << c.name;
  }
}

// The digests cover the datagram, the substituted Authenticator and the
// secret as one message: every length across MD5's 64-byte blocks (the
// padding that fits its block and the one that spills into another), with
// short and long secrets, verifies, and fails with one byte changed.
TEST(Verifier, EveryLengthAcrossDigestBlocks) {
  const auto request = DecodeBetween(kRFCAccessRequest, "10.0.0.1", "10.0.0.2");
  const std::vector<uint8_t> request_auth(request->Authenticator().begin(), request->Authenticator().end());
  const struct {
    uint8_t code;
    bool signed_request;
    Verdict authenticator;
  } codes[] = {{1, false, Verdict::NotChecked}, {4, true, Verdict::Valid}, {2, false, Verdict::Valid}};
  for (const std::string& secret :
       {std::string("k"), std::string("bench-shared-secret"), std::string(64, 's'), std::string(131, 'x')}) {
    Verifier verifier(Book(secret));
    for (const auto& c : codes) {
      const bool answer = transaction::IsAnswer(c.code);
      for (size_t filler = 1; filler <= 150; ++filler) {
        vexlon::testing::WireBuilder wire(c.code, 3);
        wire.Raw(80, std::vector<uint8_t>(16, 0)).String(1, std::string(filler, 'u'));
        std::vector<uint8_t> bytes = wire.Bytes();
        Sign(bytes, secret, c.signed_request, answer ? request_auth : std::vector<uint8_t>{});
        const std::string name =
            std::to_string(c.code) + "/" + std::to_string(secret.size()) + "/" + std::to_string(bytes.size());
        for (const bool corrupt : {false, true}) {
          std::vector<uint8_t> sent = bytes;
          if (corrupt) sent[sent.size() - 1 - filler / 2] ^= 0x08;
          const auto packet = answer ? DecodeBetween(sent, "10.0.0.2", "10.0.0.1", 1812, 1645)
                                     : DecodeBetween(sent, "10.0.0.1", "10.0.0.2");
          const PacketChecks checks = verifier.Check(*packet, answer ? request.Get() : nullptr);
          const Verdict fails = corrupt ? Verdict::Invalid : Verdict::Valid;
          EXPECT_EQ(checks.authenticator, c.authenticator == Verdict::Valid ? fails : c.authenticator) << name;
          EXPECT_EQ(checks.message_authenticator, fails) << name << (corrupt ? " corrupt" : "");
        }
      }
    }
  }
}

TEST(Verifier, HygieneFlags) {
  const struct {
    const char* name;
    uint8_t code;
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> attrs;
    bool with_request;  // an answer to a request carrying Proxy-State 1,2,3
    uint8_t warnings;
  } cases[] = {
      {"Access-Request without it", 1, {{1, {'a'}}}, false, transaction::kAccessRequestWithoutMessageAuthenticator},
      {"Access-Request with it first", 1, {{80, std::vector<uint8_t>(16)}, {1, {'a'}}}, false, 0},
      {"Message-Authenticator not first",
       1,
       {{1, {'a'}}, {80, std::vector<uint8_t>(16)}},
       false,
       transaction::kMessageAuthenticatorNotFirst},
      {"Proxy-State without it",
       1,
       {{33, {9}}},
       false,
       transaction::kAccessRequestWithoutMessageAuthenticator | transaction::kProxyStateWithoutMessageAuthenticator},
      {"Access-Reject without it",
       3,
       {{33, {1, 2, 3}}},
       true,
       transaction::kAnswerWithoutMessageAuthenticator | transaction::kProxyStateWithoutMessageAuthenticator},
      {"answer whose Proxy-State differs",
       2,
       {{80, std::vector<uint8_t>(16)}, {33, {1, 2, 4}}},
       true,
       transaction::kProxyStateDiffers},
      {"answer that drops Proxy-State", 2, {{80, std::vector<uint8_t>(16)}}, true, transaction::kProxyStateDiffers},
      {"EAP-Message in accounting", 4, {{79, {1}}}, false, transaction::kAuthenticationAttributeInAccounting},
      {"Accounting-Request without either", 4, {{1, {'a'}}}, false, 0},
  };
  vexlon::testing::WireBuilder asked(1, 7);
  asked.Raw(80, std::vector<uint8_t>(16)).Raw(33, {1, 2, 3});
  const auto request = DecodeBetween(asked.Bytes(), "10.0.0.1", "10.0.0.2");
  for (const auto& c : cases) {
    vexlon::testing::WireBuilder wire(c.code, 7);
    for (const auto& [type, value] : c.attrs) wire.Raw(type, value);
    const auto packet = DecodeBetween(wire.Bytes(), "10.0.0.1", "10.0.0.2");
    Verifier verifier(Book(""));  // flags need no secret
    EXPECT_EQ(verifier.Check(*packet, c.with_request ? request.Get() : nullptr).warnings, c.warnings) << c.name;
  }
}

// Through the tracker, an answer's Proxy-State is held against the request it
// was paired with, as the tracker noted it when the request came: a request
// that carried one is read again; one that did not, is not read at all.
TEST(Verifier, ThroughTheTrackerAnAnswerKeepsItsRequestsProxyState) {
  using Attributes = std::vector<std::pair<uint8_t, std::vector<uint8_t>>>;
  const struct {
    const char* name;
    Attributes request;
    Attributes answer;
    bool differs;
  } cases[] = {
      {"neither carries it", {}, {}, false},
      {"the answer drops it", {{33, {1, 2, 3}}}, {}, true},
      {"the answer adds one", {}, {{33, {1}}}, true},
      {"the same", {{33, {1, 2, 3}}}, {{33, {1, 2, 3}}}, false},
      {"a different one", {{33, {1, 2, 3}}}, {{33, {1, 2, 4}}}, true},
  };
  for (const auto& c : cases) {
    Verifier verifier(Book(""));
    transaction::TrackerOptions options;
    options.checker = &verifier;
    transaction::Tracker tracker(options);
    vexlon::testing::WireBuilder asked(1, 7);
    vexlon::testing::WireBuilder answered(2, 7);
    for (const auto& [type, value] : c.request) asked.Raw(type, value);
    for (const auto& [type, value] : c.answer) answered.Raw(type, value);
    tracker.Add(0, DecodeBetween(asked.Bytes(), "10.0.0.1", "10.0.0.2", 1645, 1812));
    const transaction::PacketFacts facts =
        tracker.Add(1, DecodeBetween(answered.Bytes(), "10.0.0.2", "10.0.0.1", 1812, 1645));
    EXPECT_EQ(facts.role, transaction::Role::Answer) << c.name;
    EXPECT_EQ((facts.checks.warnings & transaction::kProxyStateDiffers) != 0, c.differs) << c.name;
  }
}

// Requests reusing an identifier: the answer is paired with the one whose
// authenticator proves it, not the newest.
TEST(Verifier, ProvesWhichRequestAnAnswerBelongsTo) {
  const std::string secret = "pairing";
  auto request = [](uint8_t fill, double ms) {
    return vexlon::testing::Message(1, 9)
        .Auth(fill)
        .User("alice")
        .From("10.0.0.1")
        .To("10.0.0.2")
        .Ports(5000, 1812)
        .At(util::Timestamp::UTC(static_cast<int64_t>(ms * 1e6)))
        .Build();
  };
  const auto older = request(0xa1, 0);
  const auto newer = request(0xb2, 1);
  vexlon::testing::WireBuilder wire(2, 9);
  wire.String(18, "ok");
  std::vector<uint8_t> bytes = wire.Bytes();
  Sign(bytes, secret, false, std::vector<uint8_t>(older->Authenticator().begin(), older->Authenticator().end()));
  const auto answer = vexlon::testing::Restamp(*DecodeBetween(bytes, "10.0.0.2", "10.0.0.1", 1812, 5000),
                                               util::Timestamp::UTC(2000000));

  for (const bool with_secret : {true, false}) {
    Verifier verifier(Book(with_secret ? secret : ""));
    transaction::TrackerOptions options;
    options.checker = &verifier;
    transaction::Tracker tracker(options);
    tracker.Add(0, older);
    tracker.Add(1, newer);
    const transaction::PacketFacts facts = tracker.Add(2, answer);
    EXPECT_EQ(facts.role, transaction::Role::Answer);
    EXPECT_EQ(facts.related, with_secret ? 0 : 1) << "with secret: " << with_secret;
    EXPECT_EQ(facts.checks.authenticator, with_secret ? Verdict::Valid : Verdict::Unverifiable);
  }
}

}  // namespace
}  // namespace vexlon::auth
