/*
 * Tests the CSV formatter and its field quoting helper. Packets are decoded from bytes built with
 * WireBuilder, or made by PacketAt, then written through NewCSVFormatter into in-memory writers.
 * StringWriter keeps the text. RecordingWriter also keeps each Write size and the Flush count.
 * FailingWriter rejects writes. The tests check several things: the header comes once, before the
 * first row; each fixed column takes the first matching attribute; fields are quoted and escaped;
 * bytes reach the stream only in 4096-byte chunks or on Flush; and a write error stays returned on
 * every later call.
 */
#include <gtest/gtest.h>

#include <string>

#include "output/csv_field.hpp"
#include "output/formatter.hpp"
#include "output/packets.hpp"
#include "util/text.hpp"

namespace vexlon::output::testing {
namespace {

// Expected first line of any non-empty output: seven packet columns, then seven attribute columns,
// so every row has 14 fields and 13 commas.
const std::string kHeader =
    "timestamp,code,identifier,src_ip,src_port,dst_ip,dst_port,User-Name,NAS-IP-Address,Framed-IP-Address,"
    "Calling-Station-Id,Called-Station-Id,Acct-Session-Id,Acct-Status-Type\n";

class CSVFormatterTest : public ::testing::Test {
 protected:
  PacketFactory packets_;
};

// Each case pairs an input field with the exact bytes appended. Fields are quoted when they hold a
// comma, a quote, CR or LF, when they start with any blank (non-ASCII spaces included), or when
// they are exactly backslash-dot. Inner quotes are doubled, so say "hi" becomes "say ""hi""". This
// helper leaves ESC and invalid bytes as they are.
TEST(CSVField, QuotingRules) {
  struct Case {
    std::string field;
    std::string written;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {" leading blank", "\" leading blank\""},
      {"\tleading tab", "\"\tleading tab\""},
      {"\vvertical tab", "\"\vvertical tab\""},
      {"\xC2\xA0no-break space", "\"\xC2\xA0no-break space\""},
      {"\xE3\x80\x80ideographic space", "\"\xE3\x80\x80ideographic space\""},
      {"\xE2\x80\x83"
       "em space",
       "\"\xE2\x80\x83"
       "em space\""},
      {"trailing blank ", "trailing blank "},
      {"inner blank", "inner blank"},
      {"\\.", "\"\\.\""},
      {"\\.x", "\\.x"},
      {"x\\.", "x\\."},
      {"\x1b[2J", "\x1b[2J"},
      {"\xff", "\xff"},
      {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    std::string out;
    // AppendCSVField appends to out, so starting from an empty string leaves exactly the written
    // field.
    AppendCSVField(out, c.field);
    EXPECT_EQ(out, c.written);
    // Ties the predicate to the writer: it must say true exactly when appending changes the field.
    EXPECT_EQ(CSVFieldNeedsQuotes(c.field), c.written != c.field);
  }
}

// Two writes of one packet give one header and two identical rows. Attribute 18 has no column and
// is dropped. Acct-Status-Type 3 is written by name.
TEST_F(CSVFormatterTest, HeaderThenOneRowPerPacket) {
  auto p = packets_.Decode(WireBuilder(radius::code::kAccountingRequest, 200)
                               .String(1, "bob")
                               .IPv4(4, "192.168.1.1")
                               .IPv4(8, "100.64.0.9")
                               .String(31, "00-11-22-33-44-55")
                               .String(30, "AP-1:ssid")
                               .String(44, "sess-1")
                               .U32(40, 3)
                               .String(18, "not a column"),
                           "10.0.0.1", 40000, "2001:db8::2", 1813);
  // The timestamp column is RFC3339Nano of the packet time. The IPv6 destination needs no quotes
  // because it has no comma.
  std::string row = p->Time().RFC3339Nano() +
                    ",Accounting-Request,200,10.0.0.1,40000,2001:db8::2,1813,bob,192.168.1.1,100.64.0.9,"
                    "00-11-22-33-44-55,AP-1:ssid,sess-1,Interim-Update\n";
  StringWriter w;
  auto f = NewCSVFormatter(w);
  ASSERT_TRUE(f->WritePacket(*p));
  ASSERT_TRUE(f->WritePacket(*p));
  // Rows are buffered, so the output is only complete after Flush.
  ASSERT_TRUE(f->Flush());
  EXPECT_EQ(w.Str(), kHeader + row + row);
}

// With no addresses, the IP fields are empty but the ports print as 0. PacketAt supplies
// identifier 7.
TEST_F(CSVFormatterTest, NoAddressesGiveEmptyFieldsAndZeroPorts) {
  auto p = PacketAt(MarchFifth(), radius::code::kAccessReject, "");
  EXPECT_EQ(Render("csv", *p), kHeader + "2024-03-05T14:03:09Z,Access-Reject,7,,0,,0,,,,,,,\n");
}

// Only the first User-Name fills its column. The 3-byte NAS-IP-Address prints as <nil>.
// Acct-Status-Type 9 has no name, so it prints as a number.
TEST_F(CSVFormatterTest, FirstOccurrenceAndDisplayValues) {
  auto p = packets_.Decode(WireBuilder(radius::code::kAccountingRequest, 1)
                               .String(1, "first")
                               .String(1, "second")
                               .U32(40, 9)
                               .Raw(4, {10, 0, 0}));
  std::string out = Render("csv", *p);
  EXPECT_TRUE(out.ends_with(",first,<nil>,,,,,9\n")) << out;
}

// The User-Name column gets the same quoting as AppendCSVField. CR and LF are escaped to backslash
// text first, so that case ends up without quotes.
TEST_F(CSVFormatterTest, UserNameQuotedWhenNeeded) {
  struct Case {
    const char* user;
    const char* field;
  };
  const Case cases[] = {
      {"smith, john", "\"smith, john\""},   {"o\"neil", "\"o\"\"neil\""}, {" bob", "\" bob\""}, {"\\.", "\"\\.\""},
      {"multi\r\nline", "multi\\r\\nline"},  // line ends are escaped, so need no quotes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    std::string out = Render("csv", *PacketAt(MarchFifth(), radius::code::kAccessRequest, c.user));
    EXPECT_EQ(out, kHeader + "2024-03-05T14:03:09Z,Access-Request,7,,0,,0," + c.field + ",,,,,,\n");
  }
}

// The formatter escapes control bytes, invalid bytes and bidi or zero-width characters. The first
// case shows escaping happening before quoting: its comma still forces quotes around the escaped
// text.
TEST_F(CSVFormatterTest, ControlCharactersVisibleInFilesAndOnTerminals) {
  // A file or pipe reaches a terminal soon enough (| tee, | grep, cat): the
  // escapes are the same whatever the output is.
  const struct {
    std::string user, field;
  } cases[] = {
      {"a\x1b[2J,\x07", "\"a\\x1b[2J,\\a\""},
      {"\x1b]52;c;b3duZWQ=\x07", "\\x1b]52;c;b3duZWQ=\\a"},  // clipboard write
      {"multi\r\nline", "multi\\r\\nline"},
      {"bad\xff\xfe", "bad\\xff\\xfe"},
      {"\u202euser\u2066", "\\u202euser\\u2066"},
      {"zero\u200bwidth", "zero\\u200bwidth"},
  };
  // Runs every case with the writer reporting no terminal, then a terminal; the expected field is
  // the same both times.
  for (bool on_terminal : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.field);
      auto p = PacketAt(MarchFifth(), radius::code::kAccessRequest, c.user);
      RecordingWriter w(on_terminal);
      auto f = NewCSVFormatter(w);
      ASSERT_TRUE(f->WritePacket(*p));
      ASSERT_TRUE(f->Flush());
      // The field after the dst_port ",0," is the User-Name column.
      EXPECT_NE(w.out.find(",0," + c.field + ","), std::string::npos) << w.out;
      // Takes the data row without the header and without its trailing newline (hence the -2) and
      // checks it with util::IsTerminalSafe.
      EXPECT_TRUE(util::IsTerminalSafe(w.out.substr(w.out.find('\n') + 1, w.out.size() - w.out.find('\n') - 2)))
          << w.out;
    }
  }
}

TEST_F(CSVFormatterTest, NothingWrittenWithoutPackets) {
  RecordingWriter w;
  auto f = NewCSVFormatter(w);
  // Flush with no packets writes nothing at all, not even the header, and calling it twice changes
  // nothing.
  ASSERT_TRUE(f->Flush());
  ASSERT_TRUE(f->Flush());
  EXPECT_EQ(w.out, "");
  // An empty sizes list means Write was never called.
  EXPECT_TRUE(w.sizes.empty());
}

TEST_F(CSVFormatterTest, RowsReachTheStreamIn4096ByteChunks) {
  auto p = packets_.Decode(WireBuilder(radius::code::kAccountingRequest).String(1, "bob").String(44, "abc"), "10.0.0.1",
                           1, "10.0.0.2", 2);
  RecordingWriter w;
  auto f = NewCSVFormatter(w);
  ASSERT_TRUE(f->WritePacket(*p));
  // The header plus one short row stay below 4096 bytes, so nothing is written yet.
  EXPECT_TRUE(w.out.empty()) << "a small row stays in the buffer";
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(f->WritePacket(*p));
  ASSERT_GE(w.sizes.size(), 2u);
  // Every Write during the run is exactly 4096 bytes, so rows are split across chunk boundaries.
  for (size_t s : w.sizes) EXPECT_EQ(s, 4096u);
  size_t before = w.out.size();
  ASSERT_TRUE(f->Flush());
  // Flush writes the remainder and then calls the stream's Flush once.
  EXPECT_EQ(w.flushes, 1);
  // Row length is measured from the first row after the header; all 201 rows are identical.
  std::string row = w.out.substr(kHeader.size(), w.out.find('\n', kHeader.size()) + 1 - kHeader.size());
  EXPECT_EQ(w.out.size(), kHeader.size() + 201 * row.size());
  // The remainder written by Flush is under one chunk.
  EXPECT_LT(w.out.size() - before, 4096u);
}

TEST_F(CSVFormatterTest, WriteErrorShowsLaterAndSticks) {
  const std::string broken = "write /dev/stdout: broken pipe";
  // A 200-character user name makes each row long, so the buffer fills after a few packets.
  auto p = packets_.Decode(WireBuilder(radius::code::kAccessRequest).String(1, std::string(200, 'u')));
  FailingWriter w(broken);
  auto f = NewCSVFormatter(w);
  // The buffer takes the first rows; the failure shows when it is written out.
  auto first = f->WritePacket(*p);
  EXPECT_TRUE(first);
  EXPECT_EQ(w.writes, 0);
  util::Status st;
  int calls = 1;
  // The bound of 100 calls stops the loop if no write ever fails.
  while (st && calls < 100) {
    st = f->WritePacket(*p);
    ++calls;
  }
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), broken);
  // More than two calls succeed before the error shows, because the failure only appears when a
  // full chunk is written.
  EXPECT_GT(calls, 2);
  EXPECT_EQ(w.writes, 1);
  // Once failed, later calls return the stored error without touching the writer.
  auto again = f->WritePacket(*p);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().Message(), broken);
  auto flushed = f->Flush();
  ASSERT_FALSE(flushed);
  EXPECT_EQ(flushed.error().Message(), broken);
  EXPECT_EQ(w.writes, 1) << "nothing more is tried after the first failure";
}

// A single buffered row means Flush makes the first write. When it fails, the stream's Flush is
// never called.
TEST_F(CSVFormatterTest, WriteErrorAtFlush) {
  FailingWriter w("write out.csv: no space left on device");
  auto f = NewCSVFormatter(w);
  ASSERT_TRUE(f->WritePacket(*PacketAt(MarchFifth())));
  auto st = f->Flush();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "write out.csv: no space left on device");
  EXPECT_EQ(w.flushes, 0);
}

}  // namespace
}  // namespace vexlon::output::testing
