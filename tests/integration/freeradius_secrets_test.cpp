// The shared secret put to work on a real exchange: radclient signs an
// Access-Request with a Message-Authenticator, an Accounting-Request, a
// CoA-Request and a Disconnect-Request, FreeRADIUS answers each, and tcpdump
// captures it all on the loopback interface. Read back with the
// secret, every check passes; with one byte of each packet flipped, every
// check fails and the client is reported; the secret itself is written
// nowhere.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/freeradius_server.hpp"
#include "support/json_lines.hpp"
#include "support/test_support.hpp"
#include "support/waiting.hpp"

namespace vexlon::testing {
namespace {

constexpr const char* kTcpdump = "/usr/bin/tcpdump";
constexpr const char* kPassword = "open-sesame-7";

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The frame records of a classic pcap file in this host's byte order: offset
// and length of each frame.
std::vector<std::pair<size_t, size_t>> Frames(const std::string& bytes) {
  std::vector<std::pair<size_t, size_t>> frames;
  constexpr size_t kFileHeader = 24, kRecordHeader = 16;
  size_t at = kFileHeader;
  while (at + kRecordHeader <= bytes.size()) {
    uint32_t captured = 0;
    std::memcpy(&captured, bytes.data() + at + 8, sizeof captured);
    if (at + kRecordHeader + captured > bytes.size()) break;
    frames.emplace_back(at + kRecordHeader, captured);
    at += kRecordHeader + captured;
  }
  return frames;
}

// The capture, made once for every test here: radclient's four requests and
// FreeRADIUS's four answers.
class FreeRadiusSecrets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::string missing = FreeRadiusServer::MissingReason(); !missing.empty()) {
      skip_ = missing;
      return;
    }
    if (::access(kTcpdump, X_OK) != 0) {
      skip_ = "tcpdump is not installed (package tcpdump)";
      return;
    }
    dir_ = new TempDir;
    server_ = new FreeRadiusServer(dir_->path());
    std::string error;
    if (!server_->Start(error)) {
      failure_ = error;
      return;
    }
    coa_port_ = server_->coa_port();
    const auto capture = dir_->path() / "signed.pcap";
    const std::string ports = "udp and (port " + std::to_string(server_->port()) + " or port " +
                              std::to_string(server_->auth_port()) + " or port " + std::to_string(coa_port_) + ")";
    auto tcpdump =
        Process::Program({kTcpdump, "-i", "lo", "--immediate-mode", "-U", "-n", "-w", capture.string(), ports});
    if (!tcpdump->WaitForStderr("listening on", 5000)) {
      skip_ = "tcpdump cannot capture on lo here (needs CAP_NET_RAW): " + tcpdump->Wait(1000).err;
      return;
    }
    const std::string password = std::string("User-Password = \"") + kPassword + "\"\n";
    if (!server_->SendAuthentication("User-Name = \"alice\"\n" + password + "Message-Authenticator = 0x00\n", error) ||
        !server_->SendAccounting("User-Name = \"alice\"\nAcct-Status-Type = Start\nAcct-Session-Id = \"s-1\"\n"
                                 "NAS-IP-Address = 192.0.2.1\n",
                                 error)) {
      failure_ = error;
      return;
    }
    for (const char* kind : {"coa", "disconnect"}) {
      if (!server_->SendDynamicAuthorization(
              kind, "User-Name = \"alice\"\nAcct-Session-Id = \"s-1\"\nMessage-Authenticator = 0x00\n", error)) {
        failure_ = error;
        return;
      }
    }
    const size_t frames = 8;
    Eventually([&] { return Frames(ReadAll(capture)).size() >= frames; }, std::chrono::seconds(5));
    tcpdump->Signal(SIGINT);
    tcpdump->Wait(5000);
    if (Frames(ReadAll(capture)).size() != frames) {
      failure_ = "captured " + std::to_string(Frames(ReadAll(capture)).size()) + " frames, wanted 8";
      return;
    }
    capture_ = capture;
  }

  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
    server_ = nullptr;
    dir_ = nullptr;
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_TRUE(failure_.empty()) << failure_;
  }

  // The capture with one byte of every RADIUS payload flipped (the last one:
  // on the loopback interface a frame ends with its datagram).
  static std::filesystem::path Flipped() {
    std::string bytes = ReadAll(capture_);
    for (const auto& [offset, length] : Frames(bytes)) bytes[offset + length - 1] ^= 0x01;
    auto path = dir_->path() / "flipped.pcap";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static ProcessResult Read(const std::filesystem::path& capture, std::vector<std::string> extra) {
    std::vector<std::string> args = {
        "--read", capture.string(), "--pcap-filter",
        std::to_string(server_->port()) + "," + std::to_string(server_->auth_port()) + "," + std::to_string(coa_port_),
        "--headless"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunVexlon(args, 10000, {"HOME=" + dir_->path().string(), "TZ=UTC"});
  }

  static inline std::string skip_;
  static inline std::string failure_;
  static inline TempDir* dir_ = nullptr;
  static inline FreeRadiusServer* server_ = nullptr;
  static inline uint16_t coa_port_ = 0;
  static inline std::filesystem::path capture_;
};

struct Expected {
  const char* code;
  const char* authenticator;          // "" when the key is absent
  const char* message_authenticator;  // "" when the key is absent
};

TEST_F(FreeRadiusSecrets, EveryCheckPassesWithTheSecretAndFailsWithAFlippedByte) {
  for (const bool flipped : {false, true}) {
    SCOPED_TRACE(flipped ? "one byte flipped" : "as sent");
    auto r = Read(flipped ? Flipped() : capture_, {"--format", "json", "--secret", FreeRadiusServer::kSecret});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto records = JsonLines(r.out);
    ASSERT_EQ(records.size(), 8u) << r.out;
    const char* bad = "invalid";
    // FreeRADIUS 3.2 answers an Access-Request that carried a
    // Message-Authenticator with one of its own; either way it must verify.
    const Expected expected[] = {
        {"Access-Request", "", flipped ? bad : "valid"},
        {"Access-Accept", flipped ? bad : "valid", ""},
        {"Accounting-Request", flipped ? bad : "valid", "absent"},
        {"Accounting-Response", flipped ? bad : "valid", "absent"},
        {"CoA-Request", flipped ? bad : "valid", flipped ? bad : "valid"},
        {"CoA-ACK", flipped ? bad : "valid", ""},
        {"Disconnect-Request", flipped ? bad : "valid", flipped ? bad : "valid"},
        {"Disconnect-ACK", flipped ? bad : "valid", ""},
    };
    for (size_t i = 0; i < records.size(); ++i) {
      const auto& j = records[i];
      SCOPED_TRACE(j.dump());
      EXPECT_EQ(j["code"], expected[i].code);
      if (*expected[i].authenticator == '\0') {
        EXPECT_FALSE(j.contains("authenticator"));
      } else {
        EXPECT_EQ(j["authenticator"], expected[i].authenticator);
      }
      if (*expected[i].message_authenticator != '\0') {
        EXPECT_EQ(j["message_authenticator"], expected[i].message_authenticator);
      } else {
        ASSERT_TRUE(j.contains("message_authenticator"));
        EXPECT_NE(j["message_authenticator"], flipped ? "valid" : "invalid");
      }
    }
    const auto warned = [&](const std::string& text) {
      size_t n = 0;
      for (size_t at = r.err.find(text); at != std::string::npos; at = r.err.find(text, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(warned("WARN Every checked packet of this client fails verification"), flipped ? 1u : 0u) << r.err;
    EXPECT_NE(r.err.find("client 127.0.0.1: 8 packets, 8 checked (" +
                         std::string(flipped ? "0 passed, 8 failed" : "8 passed, 0 failed")),
              std::string::npos)
        << r.err;
  }
}

TEST_F(FreeRadiusSecrets, FiltersSelectAuthenticAndForgedPackets) {
  const struct {
    bool flipped;
    const char* filter;
    size_t listed;
  } cases[] = {
      {false, "packet.authentic", 8},
      {false, "packet.forged", 0},
      {true, "packet.forged", 8},
      {true, "packet.authentic", 0},
      // radclient puts the Message-Authenticator last; FreeRADIUS 3.2.1
      // answers an Access-Request without one: the exposure Blast-RADIUS uses.
      {false, "packet.warning contains \"Access answer\"", 1},
      {false, "packet.warning contains \"message-authenticator\"", 4},
      {false, "packet.warning == \"Message-Authenticator not the first attribute\"", 3},
      {false, "packet.warning", 4},
      {false, "packet.type == Accounting-Request && packet.authentic", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    auto r = Read(c.flipped ? Flipped() : capture_,
                  {"--format", "json", "--secret", FreeRadiusServer::kSecret, "--filter", c.filter});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(JsonLines(r.out).size(), c.listed) << r.out;
  }
}

// The wrong secret given for this client by the configuration file, over a
// right default: the longest match decides, and the run says so.
TEST_F(FreeRadiusSecrets, AnOverrideForTheClientWins) {
  auto config = dir_->path() / "secrets.yaml";
  std::ofstream(config) << "secrets:\n  default: " << FreeRadiusServer::kSecret
                        << "\n  overrides:\n    127.0.0.0/8: not-this-one\n    10.0.0.0/8: nor-this\n";
  auto r = Read(capture_, {"--format", "json", "--config", config.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& j : JsonLines(r.out)) {
    if (j["code"] == "Access-Request") {
      EXPECT_EQ(j["message_authenticator"], "invalid") << j.dump();
    }
  }
  EXPECT_NE(r.err.find("wrong shared secret?"), std::string::npos) << r.err;
  for (const char* secret : {"not-this-one", "nor-this", FreeRadiusServer::kSecret}) {
    EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
    EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
  }
}

// The password shows in the clear only with --reveal-passwords, in the
// formats that show values (CSV has no column for it); the secret never shows.
TEST_F(FreeRadiusSecrets, PasswordsAreRevealedOnlyOnRequestAndTheSecretNever) {
  for (const char* format : {"text", "json", "csv", "detail"}) {
    for (const bool reveal : {false, true}) {
      SCOPED_TRACE(std::string(format) + (reveal ? " revealed" : " hidden"));
      const auto exported = dir_->path() / (std::string("export-") + format + (reveal ? "-r" : "") + ".pcap");
      std::vector<std::string> args = {"--format", format,           "--secret", FreeRadiusServer::kSecret,
                                       "--write",  exported.string()};
      if (reveal) args.emplace_back("--reveal-passwords");
      auto r = Read(capture_, args);
      ASSERT_EQ(r.status, 0) << r.err;
      const bool shown = reveal && std::string(format) != "csv";
      EXPECT_EQ(r.out.find(kPassword) != std::string::npos, shown) << r.out;
      if (shown && std::string(format) == "json") {
        const auto records = JsonLines(r.out);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0]["attributes"]["User-Password"], kPassword);
        EXPECT_EQ(records[0]["revealed"], nlohmann::json::array({"User-Password"}));
      }
      if (shown && std::string(format) == "text") {
        EXPECT_NE(r.out.find("(revealed)"), std::string::npos);
      }
      for (const std::string& written : {r.out, r.err, ReadAll(exported), server_->Log()}) {
        EXPECT_EQ(written.find(FreeRadiusServer::kSecret), std::string::npos);
      }
    }
  }
}

// A wrong secret turns the revealed password into the warning, never into
// the bytes it decrypts to.
TEST_F(FreeRadiusSecrets, AWrongSecretRevealsNoGarbage) {
  auto r = Read(capture_, {"--format", "json", "--secret", "wrong-secret", "--reveal-passwords"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto records = JsonLines(r.out);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0]["attributes"]["User-Password"], "decrypts to garbage \u2014 wrong shared secret?");
}

}  // namespace
}  // namespace vexlon::testing
