/*
 * Tests NewFormatter's choice by name, and the behaviour the formatters share. A write error must
 * be returned at once. Packets written earlier must stay written. Flush must reach the stream and
 * return its error. Check text must not depend on earlier packets. LayoutOf identifies which
 * formatter wrote an output from its opening bytes or a marker line. The writers used here count
 * writes and flushes, so tests can see exactly what reached the stream.
 */
#include "output/formatter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/packets.hpp"

namespace vexlon::output::testing {
namespace {

enum class Kind { Text, JSON, CSV, Detail };

// Which layout a formatter wrote, judged by its output.
Kind LayoutOf(const std::string& out) {
  if (out.starts_with("{\"timestamp\":")) return Kind::JSON;
  if (out.starts_with("timestamp,code,")) return Kind::CSV;
  if (out.find("\n\tPacket-Type = ") != std::string::npos) return Kind::Detail;
  // Text is the fallback. Requiring its "  NAS=" marker stops any other output from passing as
  // text.
  EXPECT_NE(out.find("  NAS="), std::string::npos) << out;
  return Kind::Text;
}

// Format names match in any case, and an empty name selects text.
TEST(NewFormatter, NamesInAnyCase) {
  struct Case {
    const char* name;
    Kind kind;
  };
  const Case cases[] = {
      {"", Kind::Text},         {"text", Kind::Text},     {"TEXT", Kind::Text}, {"json", Kind::JSON},
      {"JSON", Kind::JSON},     {"Json", Kind::JSON},     {"csv", Kind::CSV},   {"CSV", Kind::CSV},
      {"detail", Kind::Detail}, {"DeTaIl", Kind::Detail},
  };
  auto p = PacketAt(MarchFifth());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringWriter w;
    // NewFormatter returns either an error or a formatter pointer, so the formatter is used
    // through (*f)->.
    auto f = NewFormatter(c.name, w);
    ASSERT_TRUE(f) << f.error().Message();
    ASSERT_TRUE((*f)->WritePacket(*p));
    ASSERT_TRUE((*f)->Flush());
    EXPECT_EQ(LayoutOf(w.Str()), c.kind);
  }
}

// Unknown names are rejected before anything is written or flushed. The name is quoted as given,
// with quote and newline backslash-escaped, and is not trimmed or lower-cased. So " json" and
// "texts" both fail.
TEST(NewFormatter, UnknownNameQuotedAsWritten) {
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"xml", R"(unknown format "xml" (supported: text, json, csv, detail, transactions))"},
      {"XML", R"(unknown format "XML" (supported: text, json, csv, detail, transactions))"},
      {" json", R"(unknown format " json" (supported: text, json, csv, detail, transactions))"},
      {"js\"on\n", R"(unknown format "js\"on\n" (supported: text, json, csv, detail, transactions))"},
      {"texts", R"(unknown format "texts" (supported: text, json, csv, detail, transactions))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWriter w;
    auto f = NewFormatter(c.name, w);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().Message(), c.message);
    EXPECT_TRUE(w.sizes.empty());
    EXPECT_EQ(w.flushes, 0);
  }
}

TEST(Formatters, WriteErrorReturnedAndNothingMoreOfThePacket) {
  const std::string broken = "write /dev/stdout: broken pipe";
  auto p = PacketAt(MarchFifth());
  // CSV is left out because it buffers; these three write each packet as it comes.
  for (const char* name : {"text", "json", "detail"}) {
    SCOPED_TRACE(name);
    FailingWriter w(broken);
    auto f = NewFormatter(name, w);
    ASSERT_TRUE(f);
    auto st = (*f)->WritePacket(*p);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Message(), broken);
    // One Write per packet, and the failed packet is not retried or continued.
    EXPECT_EQ(w.writes, 1);
  }
}

TEST(Formatters, EarlierPacketsStayWrittenAfterAnError) {
  auto p = PacketAt(MarchFifth());
  for (const char* name : {"text", "json", "detail"}) {
    SCOPED_TRACE(name);
    std::string one = Render(name, *p);
    // This writer accepts two writes and rejects the third.
    FailingWriter w("write /dev/stdout: broken pipe", 2);
    auto f = NewFormatter(name, w);
    ASSERT_TRUE(f);
    EXPECT_TRUE((*f)->WritePacket(*p));
    EXPECT_TRUE((*f)->WritePacket(*p));
    EXPECT_FALSE((*f)->WritePacket(*p));
    // Exactly two whole packets were accepted, byte for byte as Render writes them.
    EXPECT_EQ(w.accepted, one + one);
  }
}

// The text of a packet's checks is made once per combination and kept: a
// formatter that has written many others writes each packet as a new one would.
TEST(Formatters, ChecksReadTheSameWhateverCameBefore) {
  using transaction::Verdict;
  constexpr Verdict kVerdicts[] = {Verdict::NotChecked, Verdict::Valid, Verdict::Invalid, Verdict::Unverifiable,
                                   Verdict::Absent};
  // 2 rounds × 5 × 5 × 5 warning masks gives 250 entries. The second round repeats every
  // combination, so text kept from the first round is used again.
  std::vector<transaction::PacketChecks> sequence;
  for (int round = 0; round < 2; ++round) {
    for (Verdict authenticator : kVerdicts) {
      for (Verdict message_authenticator : kVerdicts) {
        for (int warnings : {0x00, 0x01, 0x05, 0x30, 0x3f}) {
          sequence.push_back({authenticator, message_authenticator, static_cast<uint8_t>(warnings)});
        }
      }
    }
  }
  auto p = PacketAt(MarchFifth());
  for (const char* name : {"text", "json"}) {
    SCOPED_TRACE(name);
    StringWriter long_lived;
    auto f = NewFormatter(name, long_lived);
    ASSERT_TRUE(f);
    std::string want;
    for (const transaction::PacketChecks& checks : sequence) {
      transaction::PacketFacts facts;
      facts.checks = checks;
      // context points at facts, which lives for this iteration only, so it outlives both
      // WritePacket calls made with it.
      const PacketContext context{0, &facts, {}};
      ASSERT_TRUE((*f)->WritePacket(*p, context));
      // A new formatter per entry gives the expected text for a formatter with no history.
      StringWriter fresh_out;
      auto fresh = NewFormatter(name, fresh_out);
      ASSERT_TRUE(fresh);
      ASSERT_TRUE((*fresh)->WritePacket(*p, context));
      ASSERT_TRUE((*fresh)->Flush());
      want += fresh_out.Str();
    }
    ASSERT_TRUE((*f)->Flush());
    EXPECT_EQ(long_lived.Str(), want);
  }
}

TEST(Formatters, FlushReachesTheStream) {
  auto p = PacketAt(MarchFifth());
  for (const char* name : {"text", "json", "csv", "detail"}) {
    SCOPED_TRACE(name);
    RecordingWriter w;
    auto f = NewFormatter(name, w);
    ASSERT_TRUE(f);
    ASSERT_TRUE((*f)->WritePacket(*p));
    ASSERT_TRUE((*f)->Flush());
    // Flush forwards to the stream exactly once, and the output is the same as Render's.
    EXPECT_EQ(w.flushes, 1);
    EXPECT_EQ(w.out, Render(name, *p));
  }
}

// A stream whose writes succeed but whose flush fails, as a buffered descriptor
// does when the reader has gone away.
class FailingFlushWriter final : public Writer {
 public:
  util::Status Write(std::string_view) override { return {}; }
  util::Status Flush() override { return util::Fail("write /dev/stdout: broken pipe"); }
};

// For all four formats, Flush returns the stream's own flush error unchanged.
TEST(Formatters, FlushErrorOfTheStreamIsReturned) {
  auto p = PacketAt(MarchFifth());
  for (const char* name : {"text", "json", "csv", "detail"}) {
    SCOPED_TRACE(name);
    FailingFlushWriter w;
    auto f = NewFormatter(name, w);
    ASSERT_TRUE(f);
    ASSERT_TRUE((*f)->WritePacket(*p));
    auto st = (*f)->Flush();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Message(), "write /dev/stdout: broken pipe");
  }
}

}  // namespace
}  // namespace vexlon::output::testing
