// The follower against the detail files a real FreeRADIUS 3 server writes while
// radclient reports an accounting session to it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/detail_file.hpp"
#include "capture/detail_record.hpp"
#include "output/formatter.hpp"
#include "output/writer.hpp"
#include "radius/embedded.hpp"
#include "support/accounting_session.hpp"
#include "support/freeradius_server.hpp"
#include "support/log_capture.hpp"
#include "support/scoped_time_zone.hpp"
#include "support/test_support.hpp"
#include "support/waiting.hpp"
#include "util/log.hpp"

namespace vexlon::capture {
namespace {

using namespace std::chrono_literals;

// One follower running on its own thread, as the capture task runs it.
struct Follower {
  // All members are constructed before the body runs, so the thread starts with a built source,
  // queue and stop source. The decoder is captured by reference and must outlive this Follower;
  // whatever Start returns is stored in result.
  Follower(const std::filesystem::path& path, const radius::Decoder& decoder)
      : source(NewDetailFile(path.string())), queue(kPacketQueueCapacity) {
    thread = std::thread([this, &decoder] { result = source->Start(stop.get_token(), decoder, queue); });
  }
  // Stop is requested before join so that Start, which holds this token, is told to return.
  // Joining here, before the members are destroyed, keeps the thread from touching a freed queue
  // or source.
  ~Follower() {
    stop.request_stop();
    thread.join();
  }
  // True once the follower has taken its position at the end of the file.
  bool Ready() const { return testing::WaitForStop(source->Ready()); }
  // Callers compare the count returned with n, so packets that do not arrive within the timeout
  // fail an assertion instead of being indexed.
  std::vector<radius::PacketRef> Packets(size_t n, std::chrono::milliseconds timeout) {
    return testing::PopN(queue, n, timeout);
  }

  std::unique_ptr<DetailFile> source;
  PacketQueue queue;
  std::stop_source stop;
  std::optional<util::Status> result;
  std::thread thread;
};

// Skipped, with the reason, where no server can be run. Both of the server's detail files are
// followed at once, and each must yield every request of the session, in order, with the values
// sent.
TEST(DetailFreeRadiusTest, FollowsTheDetailFilesOfARealServer) {
  if (std::string missing = testing::FreeRadiusServer::MissingReason(); !missing.empty()) GTEST_SKIP() << missing;
  testing::ScopedTimeZone utc("UTC");  // for the server's date texts and the expected display values
  testing::TempDir dir;
  testing::FreeRadiusServer server(dir.path());
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;

  testing::LogCapture log;
  // The dictionary and decoder live outside the inner block. Both followers, whose threads read
  // the decoder, are joined at that block's end, before these go away.
  auto dict = radius::LoadEmbeddedDictionaries();
  radius::Decoder decoder(*dict);
  {
    // Both files exist (the warm-up request made them); the followers start at their ends.
    Follower stock(server.StockDetailFile(), decoder);
    Follower with_header(server.HeaderDetailFile(), decoder);
    ASSERT_TRUE(stock.Ready());
    ASSERT_TRUE(with_header.Ready());

    const auto& session = testing::AccountingSession();
    // Whole seconds are taken around the sends, and the server stamps each record in between. The
    // bounds are inclusive, so the check holds even when everything happens within one second.
    int64_t sent_from = util::Timestamp::Now().UnixSeconds();
    for (const auto& record : session) ASSERT_TRUE(server.SendAccounting(record.RadclientInput(), error)) << error;
    int64_t sent_until = util::Timestamp::Now().UnixSeconds();

    for (Follower* follower : {&stock, &with_header}) {
      SCOPED_TRACE(follower->source->Name());
      auto packets = follower->Packets(session.size(), 10s);
      ASSERT_EQ(packets.size(), session.size()) << server.Log();
      for (size_t i = 0; i < session.size(); ++i) {
        SCOPED_TRACE(session[i].status);
        const radius::Packet& p = *packets[i];
        EXPECT_EQ(p.Code(), radius::code::kAccountingRequest);
        // The server's Timestamp line: when it wrote the record.
        EXPECT_GE(p.Time().UnixSeconds(), sent_from);
        EXPECT_LE(p.Time().UnixSeconds(), sent_until);
        // Names must match in count and order. The header file's packet address lines set packet
        // fields and add no attributes, so both files compare against the same list.
        std::vector<std::string_view> names;
        for (const auto& a : p.Attributes()) names.push_back(a.Name());
        std::vector<std::string_view> sent;
        for (const auto& a : session[i].attributes) sent.push_back(a.name);
        EXPECT_EQ(names, sent);
        for (const auto& a : session[i].attributes) EXPECT_EQ(p.GetString(a.name), a.shown) << a.name;
        ASSERT_NE(p.Get("Acct-Status-Type"), nullptr);
        EXPECT_EQ(p.Get("Acct-Status-Type")->IntegerVal(), session[i].status_value);
        EXPECT_EQ(p.Get("NAS-IP-Address")->IPAddrVal(), util::IPAddr::Parse("192.0.2.1"));
        ASSERT_NE(p.Get("Event-Timestamp"), nullptr);
        // The date's RFC 3339 text must equal the shown value, which holds only because the zone
        // was fixed to UTC above.
        EXPECT_EQ(p.Get("Event-Timestamp")->DateVal().RFC3339(), p.GetString("Event-Timestamp"));
      }
      // The stock file carries no packet addresses, so they stay unset or zero. Class comes back
      // as its nine raw bytes, not as the text the server wrote.
      if (follower == &stock) {
        EXPECT_FALSE(packets[0]->SrcIP().has_value());
        EXPECT_EQ(packets[0]->DstPort(), 0);
        EXPECT_EQ(packets[0]->Get("Class")->RawValue().size(), 9u);
      } else {
        for (const auto& p : packets) {
          EXPECT_EQ(p->SrcIP(), util::IPAddr::Parse("127.0.0.1"));
          EXPECT_NE(p->SrcPort(), 0);
          EXPECT_EQ(p->DstIP(), util::IPAddr::Parse("127.0.0.1"));
          EXPECT_EQ(p->DstPort(), server.port());
        }
      }
    }
  }
}

// Real files carry what a smaller dictionary cannot name (value names of the
// server's own dictionaries) and tagged attributes in "Name:tag" form. Both are
// kept as written, and a record written back in the detail layout follows back
// the same.
TEST(DetailFreeRadiusTest, TagsAndUnknownValueNamesSurviveTheRoundTrip) {
  // This time there is one follower, on the file with header lines, and one request built by hand
  // with tags 1 and 2 and a value name given as text.
  if (std::string missing = testing::FreeRadiusServer::MissingReason(); !missing.empty()) GTEST_SKIP() << missing;
  testing::ScopedTimeZone utc("UTC");
  testing::TempDir dir;
  testing::FreeRadiusServer server(dir.path());
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  auto dict = radius::LoadEmbeddedDictionaries();
  radius::Decoder decoder(*dict);
  testing::LogCapture log;
  Follower follower(server.HeaderDetailFile(), decoder);
  ASSERT_TRUE(follower.Ready());

  ASSERT_TRUE(
      server.SendAccounting("User-Name = \"tagged\"\nAcct-Status-Type = Start\nNAS-IP-Address = 192.0.2.1\n"
                            "Acct-Session-Id = \"t-1\"\nTunnel-Type:1 = VLAN\nTunnel-Medium-Type:1 = IEEE-802\n"
                            "Tunnel-Private-Group-Id:2 = \"100\"\nFramed-Protocol = GPRS-PDP-Context\n",
                            error))
      << error;
  auto packets = follower.Packets(1, 10s);
  ASSERT_EQ(packets.size(), 1u) << server.Log();
  const radius::Packet& p = *packets[0];

  // A tag of nullopt means the attribute must come back untagged.
  struct Want {
    const char* name;
    std::optional<uint8_t> tag;
    const char* shown;
  } wants[] = {
      {"Tunnel-Type", 1, "VLAN"},
      {"Tunnel-Medium-Type", 1, "IEEE-802"},
      {"Tunnel-Private-Group-Id", 2, "100"},
      {"Framed-Protocol", std::nullopt, "GPRS-PDP-Context"},
  };
  for (const auto& w : wants) {
    SCOPED_TRACE(w.name);
    const radius::AVP* a = p.Get(w.name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Tag(), w.tag);
    EXPECT_EQ(a->StringValue(), w.shown);
  }

  // The packet is written by the detail formatter. The first output line is the record header and
  // is dropped, so the packet's own time is passed in its place.
  output::StringWriter out;
  auto formatter = output::NewFormatter("detail", out);
  ASSERT_TRUE(formatter);
  ASSERT_TRUE((*formatter)->WritePacket(p));
  std::vector<std::string> lines;
  std::istringstream text(out.Str());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  std::vector<std::string_view> attribute_lines(lines.begin() + 1, lines.end());
  auto again = ParseDetailRecord(attribute_lines, p.Time(), *dict);
  ASSERT_TRUE(again);
  // The count must match, then each position must have the same name, shown value and tag, so
  // order is checked as well.
  ASSERT_EQ((*again)->Attributes().size(), p.Attributes().size()) << out.Str();
  for (size_t i = 0; i < p.Attributes().size(); ++i) {
    const radius::AVP& before = p.Attributes()[i];
    const radius::AVP& after = (*again)->Attributes()[i];
    SCOPED_TRACE(before.Name());
    EXPECT_EQ(after.Name(), before.Name());
    EXPECT_EQ(after.StringValue(), before.StringValue());
    EXPECT_EQ(after.Tag(), before.Tag());
  }
}

}  // namespace
}  // namespace vexlon::capture
