// The transaction texts of the main page as pure functions of the tracker's
// facts: every LATENCY word, where "r" goes, and the detail pane's block for
// each kind of packet.
#include "tui/transaction_text.hpp"

#include <gtest/gtest.h>

#include "support/radius_message.hpp"
#include "support/scoped_time_zone.hpp"
#include "tui/packet_text.hpp"
#include "ui/ui_test_util.hpp"

namespace vexlon::tui {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using testing::Message;
using transaction::Outcome;
using transaction::PacketFacts;
using transaction::Role;
using ui::test::ColourOf;
using ui::test::PlainText;

// Builds facts for one packet. `related` is a zero-based packet index, with -1 for none, and the
// blocks show it one higher: related 4 reads "#5" and related 0 reads "#1". The outcome defaults
// to Pending.
PacketFacts Facts(Role role, int64_t related = -1, Outcome outcome = Outcome::Pending) {
  PacketFacts f;
  f.role = role;
  f.related = related;
  f.outcome = outcome;
  return f;
}

// Marks the facts answered. `answer` is the answer's zero-based index (2 shows as "#3"). `latency`
// is timed from the first transmission, `last` from the last one, and `sent` counts the
// transmissions.
PacketFacts Answered(PacketFacts f, int64_t answer, util::Duration latency, util::Duration last, uint32_t sent) {
  f.outcome = Outcome::Answered;
  f.answer = answer;
  f.latency = latency;
  f.latency_last = last;
  f.transmissions = sent;
  return f;
}

TEST(TransactionText, LatencyWordsAndWhereRGoes) {
  // Transmission 3 is the second retransmission, so its word is "rtx 2": the word counts
  // retransmissions, not transmissions.
  PacketFacts retransmission = Facts(Role::Retransmission, 4);
  retransmission.transmission = 3;
  PacketFacts answer = Facts(Role::Answer, 4);
  // 12345 µs is written with three decimals of milliseconds, as "12.345 ms".
  answer.latency = microseconds(12345);
  const struct {
    std::string name;
    PacketFacts facts;
    std::string text;
    std::string colour;
    int64_t paired;
  } cases[] = {
      {"a request waiting", Facts(Role::Request), "…", "gray", -1},
      {"a request answered", Answered(Facts(Role::Request), 9, milliseconds(2040), milliseconds(40), 2), "2040.000 ms",
       "white", 9},
      {"a request timed out", Facts(Role::Request, -1, Outcome::Unanswered), "no answer", "red", -1},
      {"one reusing an identifier, waiting", Facts(Role::ReusedIdentifier, 2), "…", "gray", 2},
      {"the second retransmission", retransmission, "rtx 2", "yellow", 4},
      {"a retransmission answered", Answered(retransmission, 9, milliseconds(5), milliseconds(1), 3), "rtx 2", "yellow",
       9},
      {"an answer", answer, "12.345 ms", "white", 4},
      {"a capture duplicate", Facts(Role::Duplicate, 6), "dup", "gray", 6},
      {"a duplicate response", Facts(Role::DuplicateResponse, 4), "dup resp", "gray", 4},
      {"an unmatched answer", Facts(Role::Unmatched), "unmatched", "yellow", -1},
      {"a packet the tracker does not pair", Facts(Role::None), "", "", -1},
  };
  // PairedNumber gives the answer's index once a packet is answered, and the related index
  // otherwise. So the answered retransmission pairs with 9 rather than 4, and packets with neither
  // give -1.
  for (const auto& c : cases) {
    const LatencyWord word = LatencyCell(c.facts);
    EXPECT_EQ(word.text, c.text) << c.name;
    EXPECT_EQ(word.color, c.colour) << c.name;
    EXPECT_EQ(PairedNumber(c.facts), c.paired) << c.name;
  }
  // Long latencies stay in milliseconds: 31 s reads "31000.000 ms", not seconds.
  EXPECT_EQ(LatencyText(microseconds(999)), "0.999 ms");
  EXPECT_EQ(LatencyText(std::chrono::seconds(31)), "31000.000 ms");
}

TEST(TransactionText, TheDetailBlockOfEachKindOfPacket) {
  // The time zone is fixed to UTC so that 1709647387 s plus 12000000 ns formats as 14:03:07.012 on
  // any machine.
  testing::ScopedTimeZone utc("UTC");
  const auto at = util::Timestamp::FromUnixLocal(1709647387, 12000000);
  const radius::PacketRef accept = Message(2, 1).At(at).Build();
  const radius::PacketRef request = Message(1, 1).At(at).Build();
  // Code 99 has no name, so its request is labelled "Unknown-99".
  const radius::PacketRef unknown = Message(99, 1).At(at).Build();
  // Retransmission of packet 0 ("#1"), being transmission 2 of 2 so far.
  PacketFacts retransmission = Facts(Role::Retransmission, 0);
  retransmission.transmission = 2;
  retransmission.transmissions = 2;
  PacketFacts answer = Facts(Role::Answer, 0);
  answer.latency = milliseconds(1012);
  answer.latency_last = milliseconds(12);
  answer.transmissions = 2;
  // Each detail pairs the facts with the related packet from the store. An empty ref stands for a
  // packet no longer stored, which the answered case shows as "#3 (no longer stored)".
  const struct {
    std::string name;
    TransactionDetail detail;
    std::string block;
  } cases[] = {
      {"a request waiting",
       {Facts(Role::Request), {}},
       "Transaction\n  Answer        none yet\n  Transmissions 1 so far\n"},
      {"a request answered",
       {Answered(Facts(Role::Request), 2, milliseconds(1012), milliseconds(12), 2), accept},
       "Transaction\n  Answer        Access-Accept #3 at 14:03:07.012\n"
       "  Latency       1012.000 ms from the first transmission, 12.000 ms from the last\n  Transmissions 2\n"},
      {"its answer gone from the store",
       {Answered(Facts(Role::Request), 2, milliseconds(5), milliseconds(5), 1), {}},
       "Transaction\n  Answer        #3 (no longer stored)\n"
       "  Latency       5.000 ms from the first transmission, 5.000 ms from the last\n  Transmissions 1\n"},
      {"a request timed out",
       {Facts(Role::Request, -1, Outcome::Unanswered), {}},
       "Transaction\n  Flags         unanswered\n  Transmissions 1\n"},
      {"a retransmission waiting",
       {retransmission, request},
       "Transaction\n  Flags         retransmission of #1\n  Answer        none yet\n"
       "  Transmissions 2 so far (this is number 2)\n"},
      {"a request reusing an identifier, timed out",
       {Facts(Role::ReusedIdentifier, 4, Outcome::Unanswered), request},
       "Transaction\n  Flags         reuses the identifier of #5, unanswered\n  Transmissions 1\n"},
      {"an answer",
       {answer, request},
       "Transaction\n  Request       Access-Request #1 at 14:03:07.012\n"
       "  Latency       1012.000 ms from the first transmission, 12.000 ms from the last\n  Transmissions 2\n"},
      {"an answer to a request of a code without a name",
       {answer, unknown},
       "Transaction\n  Request       Unknown-99 #1 at 14:03:07.012\n"
       "  Latency       1012.000 ms from the first transmission, 12.000 ms from the last\n  Transmissions 2\n"},
      {"a duplicate response",
       {Facts(Role::DuplicateResponse, 0), request},
       "Transaction\n  Flags         duplicate response to #1 (answered already)\n"
       "  Request       Access-Request #1 at 14:03:07.012\n"},
      {"a capture duplicate",
       {Facts(Role::Duplicate, 0), request},
       "Transaction\n  Flags         duplicate of #1 (the same datagram seen again)\n"
       "  Original      Access-Request #1 at 14:03:07.012\n"},
      {"an unmatched answer",
       {Facts(Role::Unmatched), {}},
       "Transaction\n  Flags         unmatched (no request seen)\n"},
      {"a packet the tracker does not pair", {Facts(Role::None), {}}, ""},
  };
  // Markup is stripped here so that only the words are compared; colours are checked separately
  // below on the raw markup.
  for (const auto& c : cases) EXPECT_EQ(PlainText(TransactionBlock(c.detail)), c.block) << c.name;

  // A timed-out request's flag must be drawn red. For a capture duplicate, the flag is gray and
  // the "Original" label aqua.
  const std::string lost = TransactionBlock({Facts(Role::Request, -1, Outcome::Unanswered), {}});
  EXPECT_EQ(ColourOf(lost, "unanswered"), ui::colors::kRed) << lost;
  const std::string copy = TransactionBlock({Facts(Role::Duplicate, 0), request});
  EXPECT_EQ(ColourOf(copy, "duplicate of #1"), ui::colors::kGray) << copy;
  EXPECT_EQ(ColourOf(copy, "Original"), ui::colors::kAqua) << copy;
}

// The block sits between the address line and the attributes.
TEST(TransactionText, TheDetailPaneShowsTheBlockAfterTheAddresses) {
  // No ports are given, and the address line expects 1812 on both ends.
  auto p = Message(1, 7).User("u").From("192.0.2.10").To("192.0.2.1").AtUnix(1765767045).Build();
  const TransactionDetail waiting{Facts(Role::Request), {}};
  // The block must come after the blank line that follows the address line, and before the
  // indented attributes.
  const std::string plain = PlainText(DetailText(*p, &waiting));
  EXPECT_NE(plain.find("192.0.2.10:1812 → 192.0.2.1:1812\n\nTransaction\n  Answer        none yet\n"
                       "  Transmissions 1 so far\n\n  User-Name"),
            std::string::npos)
      << plain;
  const TransactionDetail none{Facts(Role::None), {}};
  // A packet the tracker does not pair must render exactly as with no detail at all, not with an
  // empty Transaction heading.
  EXPECT_EQ(DetailText(*p, &none), DetailText(*p)) << "no block for a packet the tracker does not pair";
}

}  // namespace
}  // namespace vexlon::tui
