// The short texts of the sessions page: durations, byte counts, state labels
// and packet-type colours.
#include "tui/session_format.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tui/packet_type_color.hpp"

namespace vexlon::tui {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Whole minutes and hours come from truncating, not rounding: 59999 ms counts as 59 s. From 3600 s
// on, only hours and minutes show. So 90061 s is 25 h (90000 s) and 1 m, and the remaining second
// is dropped. Hours never roll into days.
TEST(FormatSessionDuration, SwitchesUnitsAtTheMinuteAndTheHour) {
  const struct {
    util::Duration d;
    const char* want;
  } cases[] = {
      {seconds(0), "0s"},        {milliseconds(59999), "59s"},  // truncated, not rounded
      {seconds(59), "59s"},      {seconds(60), "1m0s"},        {seconds(3599), "59m59s"},
      {seconds(3600), "1h0m"},   {seconds(3659), "1h0m"},  // seconds dropped from an hour on
      {seconds(90061), "25h1m"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSessionDuration(c.d), c.want) << c.d.count();
}

// Each unit is 1024 of the one below, and a value stays in its unit until it reaches the next
// power. So 1048575 / 1024 = 1023.999 prints rounded as 1024.0K. G is the largest unit, so
// UINT64_MAX, just under 2^64, prints as 2^34 = 17179869184.0G.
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

// Any value outside the four named states falls back to white and a question mark.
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

// The lookup matches exact spellings only: the lower-case form of a known name, like any unlisted
// name, falls back to white.
TEST(PacketTypeColor, ByTypeName) {
  const struct {
    const char* name;
    const char* color;
  } cases[] = {
      {"Access-Request", "aqua"},     {"Access-Accept", "green"},       {"Access-Reject", "red"},
      {"Access-Challenge", "yellow"}, {"Accounting-Request", "blue"},   {"Accounting-Response", "blue"},
      {"CoA-Request", "orange"},      {"Disconnect-Request", "orange"}, {"Disconnect-ACK", "white"},
      {"Unknown-99", "white"},        {"access-request", "white"},
  };
  for (const auto& c : cases) EXPECT_EQ(PacketTypeColor(c.name), c.color) << c.name;
}

}  // namespace
}  // namespace vexlon::tui
