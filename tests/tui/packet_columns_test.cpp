// display.columns resolved against the dictionaries, and the TIME column's
// layouts and spans.
#include "tui/packet_columns.hpp"

#include <gtest/gtest.h>

#include "support/radius_message.hpp"
#include "tui/time_layout.hpp"

namespace vexlon::tui {
namespace {

using Kind = PacketColumn::Kind;

TEST(PacketColumns, NamesResolveInTheirOrderInAnyCase) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<PacketColumn> want;
  };
  const Case cases[] = {
      {"none: the seven built-in columns", {}, DefaultPacketColumns()},
      {"built-in names in any case, reordered",
       {"latency", " Time ", "USER"},
       {{Kind::Latency, ""}, {Kind::Time, ""}, {Kind::User, ""}}},
      {"attributes, spelt as the dictionary does",
       {"calling-station-id", "TYPE", "Acct-Session-Id"},
       {{Kind::Attribute, "Calling-Station-Id"}, {Kind::Type, ""}, {Kind::Attribute, "Acct-Session-Id"}}},
  };
  for (const Case& c : cases) {
    auto got = ResolvePacketColumns(c.names, testing::BuiltinDictionary());
    ASSERT_TRUE(got) << c.what << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.what;
  }
  EXPECT_EQ(DefaultPacketColumns().size(), 7u);
  EXPECT_EQ(ColumnHeader({Kind::Attribute, "Calling-Station-Id"}), "Calling-Station-Id");
  EXPECT_EQ(ColumnHeader({Kind::Nas, ""}), "NAS");
}

TEST(PacketColumns, AnUnknownNameIsAnErrorThatNamesIt) {
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"TIME", "Usr-Name"}, std::vector<std::string>{""},
        std::vector<std::string>{"LATENCY", "[red]"}}) {
    auto got = ResolvePacketColumns(names, testing::BuiltinDictionary());
    ASSERT_FALSE(got) << names.back();
    const std::string message = got.error().Message();
    EXPECT_TRUE(message.starts_with("display.columns: unknown column \"" + names.back() + "\"")) << message;
    EXPECT_NE(message.find("TIME, TYPE, USER, NAS, PORT, RESULT, LATENCY"), std::string::npos) << message;
  }
}

TEST(TimeLayout, ReferenceTimeFieldsStandForTheirKind) {
  // 2023-11-14 22:13:20.123456789 UTC, a Tuesday; and the same instant two
  // hours east.
  const util::Timestamp utc = util::Timestamp::UTC(int64_t{1700000000} * 1000000000 + 123456789);
  const util::Timestamp east = util::Timestamp::InZone(utc.UnixNanos(), 2 * 3600, "EET");
  struct Case {
    const char* layout;
    const util::Timestamp* time;
    const char* want;
  };
  const Case cases[] = {
      {"15:04:05.000", &utc, "22:13:20.123"},
      {"15:04:05.000", &east, "00:13:20.123"},
      {"2006-01-02 15:04:05", &east, "2023-11-15 00:13:20"},
      {"Mon Jan _2 03:04:05PM MST", &utc, "Tue Nov 14 10:13:20PM UTC"},
      {"Monday January 2, 06", &east, "Wednesday November 15, 23"},
      {"15:04:05.000000000Z07:00", &utc, "22:13:20.123456789Z"},
      {"15:04:05,000000 -0700", &east, "00:13:20,123456 +0200"},
      {"3:4:5 pm -07:00", &east, "12:13:20 am +02:00"},
      {"[time] 15h", &utc, "[time] 22h"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTimeLayout(*c.time, c.layout), c.want) << c.layout;
}

TEST(TimeLayout, SpansAndModes) {
  EXPECT_EQ(FormatSeconds(0), "+0.000000");
  EXPECT_EQ(FormatSeconds(1500000000), "+1.500000");
  EXPECT_EQ(FormatSeconds(3725000123456), "+3725.000123");
  EXPECT_EQ(FormatSeconds(-1000000), "-0.001000");
  EXPECT_EQ(NextTimeMode(TimeMode::Absolute), TimeMode::Relative);
  EXPECT_EQ(NextTimeMode(TimeMode::Relative), TimeMode::Delta);
  EXPECT_EQ(NextTimeMode(TimeMode::Delta), TimeMode::Absolute);
}

}  // namespace
}  // namespace vexlon::tui
