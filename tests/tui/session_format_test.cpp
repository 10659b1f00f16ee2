// The short texts of the sessions page: durations, byte counts, cut-down
// identifiers, state labels and packet-type colours.
#include "tui/session_format.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tui/packet_type_color.hpp"
#include "tui/short_code.hpp"

namespace vexlon::tui {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(FormatSessionDuration, SwitchesUnitsAtTheMinuteAndTheHour) {
  const struct {
    util::Duration d;
    const char* want;
  } cases[] = {
      {seconds(0), "0s"},
      {milliseconds(59999), "59s"},  // truncated, not rounded
      {seconds(59), "59s"},
      {seconds(60), "1m0s"},
      {seconds(3599), "59m59s"},
      {seconds(3600), "1h0m"},
      {seconds(3659), "1h0m"},  // seconds dropped from an hour on
      {seconds(90061), "25h1m"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSessionDuration(c.d), c.want) << c.d.count();
}

TEST(FormatBytes, BinaryUnitsWithOneRoundedDecimal) {
  const struct {
    uint64_t n;
    const char* want;
  } cases[] = {
      {0, "0B"},
      {1023, "1023B"},
      {1024, "1.0K"},
      {1536, "1.5K"},
      {1048575, "1024.0K"},  // just below a MiB rounds up but keeps its unit
      {1048576, "1.0M"},
      {1073741823, "1024.0M"},
      {1073741824, "1.0G"},
      {uint64_t{2} << 32, "8.0G"},  // two gigawords
      {UINT64_MAX, "17179869184.0G"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatBytes(c.n), c.want) << c.n;
}

TEST(TruncateStr, CutsBytesButNeverACharacter) {
  const std::string thirty(30, 'u');
  const std::string twenty_five(25, 'u');
  const struct {
    std::string in;
    size_t max;
    std::string want;
  } cases[] = {
      {thirty, 25, std::string(24, 'u') + "…"},
      {twenty_five, 25, twenty_five},
      {"", 25, ""},
      {std::string(17, 's'), 16, std::string(15, 's') + "…"},
      {std::string(16, 's'), 16, std::string(16, 's')},
      // "é" is two bytes: 14 ASCII + é would end at byte 16; the cut at byte 15
      // would split it, so it goes back to 14.
      {std::string(14, 'a') + "é" + "bc", 16, std::string(14, 'a') + "…"},
      // A three-byte character right at the limit stays whole when it fits.
      {std::string(12, 'a') + "€" + "bcd", 16, std::string(12, 'a') + "€" + "…"},
      // Invalid bytes count one character each: the cut may fall between them.
      {std::string(14, 'a') + "\xff\xfe\xfd", 16, std::string(14, 'a') + "\xff" + "…"},
      // A text of exactly max bytes is whole even when multibyte.
      {"ééééééé", 14, "ééééééé"},
  };
  for (const auto& c : cases) EXPECT_EQ(TruncateStr(c.in, c.max), c.want) << c.in;
}

TEST(StateDisplay, ColourAndLabelPerState) {
  EXPECT_EQ(StateDisplay(session::StatePending).color, "yellow");
  EXPECT_EQ(StateDisplay(session::StatePending).label, "AUTH");
  EXPECT_EQ(StateDisplay(session::StateActive).color, "green");
  EXPECT_EQ(StateDisplay(session::StateActive).label, "ACTIVE");
  EXPECT_EQ(StateDisplay(session::StateEnded).color, "gray");
  EXPECT_EQ(StateDisplay(session::StateEnded).label, "ENDED");
  EXPECT_EQ(StateDisplay(session::StateRejected).color, "red");
  EXPECT_EQ(StateDisplay(session::StateRejected).label, "REJECT");
  EXPECT_EQ(StateDisplay(static_cast<session::State>(9)).color, "white");
  EXPECT_EQ(StateDisplay(static_cast<session::State>(9)).label, "?");
}

TEST(PacketTypeColor, ByTypeName) {
  const struct {
    const char* name;
    const char* color;
  } cases[] = {
      {"Access-Request", "aqua"},       {"Access-Accept", "green"},      {"Access-Reject", "red"},
      {"Access-Challenge", "yellow"},   {"Accounting-Request", "blue"},  {"Accounting-Response", "blue"},
      {"CoA-Request", "orange"},        {"Disconnect-Request", "orange"}, {"Disconnect-ACK", "white"},
      {"Unknown-99", "white"},          {"access-request", "white"},
  };
  for (const auto& c : cases) EXPECT_EQ(PacketTypeColor(c.name), c.color) << c.name;
}

TEST(ShortCode, NamedCodesAndFallbacks) {
  EXPECT_EQ(ShortCode(1), "Auth-Req");
  EXPECT_EQ(ShortCode(4), "Acct-Req");
  EXPECT_EQ(ShortCode(40), "Disc-Req");
  EXPECT_EQ(ShortCode(45), "CoA-NAK");
  EXPECT_EQ(ShortCode(13), "Status-Client");  // named, no short name
  EXPECT_EQ(ShortCode(99), "Unknown-99");
}

}  // namespace
}  // namespace vexlon::tui
