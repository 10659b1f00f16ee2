/*
 * Tests name lookup, palette-to-RGB conversion and nearest palette matching for Color. Sixteen
 * basic names map to palette indices 0 to 15, other known names and #rrggbb strings to true
 * colours, and anything else to no value. Palette entries past 15 resolve through the xterm colour
 * cube and grey ramp, and NearestPaletteIndex maps a colour to the closest of the first count
 * entries a terminal offers.
 */
#include "ui/color.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_test_util.hpp"

namespace vexlon::ui {
namespace {

TEST(ColorNames, SixteenBasicNamesAreTerminalColoursInOrder) {
  const std::vector<std::string> names = {"black", "maroon", "green", "olive",  "navy", "purple",  "teal", "silver",
                                          "gray",  "red",    "lime",  "yellow", "blue", "fuchsia", "aqua", "white"};
  for (size_t i = 0; i < names.size(); ++i) {
    // Index i in the list is palette entry i.
    EXPECT_EQ(ColorFromName(names[i]), Color::Palette(static_cast<uint8_t>(i))) << names[i];
  }
}

struct NamedCase {
  const char* name;
  uint32_t rgb;
};

TEST(ColorNames, OtherW3CNamesAreTrueColours) {
  // "grey" is accepted beside "gray" as a true colour, and hex digits may be in either case.
  const std::vector<NamedCase> cases = {
      {"orange", 0xffa500},      {"darkslategray", 0x2f4f4f}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b},
      {"cyan", 0x00ffff},        {"magenta", 0xff00ff},       {"grey", 0x808080},     {"aliceblue", 0xf0f8ff},
      {"yellowgreen", 0x9acd32}, {"rebeccapurple", 0x663399}, {"#A0b1C2", 0xa0b1c2}};
  for (const auto& c : cases) EXPECT_EQ(ColorFromName(c.name), Color::Rgb(c.rgb)) << c.name;
}

TEST(ColorNames, RejectsEverythingElse) {
  // Names are case-sensitive ("Red") and must match exactly ("orang", "oranges"); hex needs
  // exactly six hex digits, and "default" is not a colour.
  for (const char* name : {"", "Red", "orang", "oranges", "#12345", "#1234567", "#gggggg", "default", "-", "b"}) {
    EXPECT_FALSE(ColorFromName(name).has_value()) << name;
  }
}

TEST(ColorRgb, PaletteEntriesFollowTheXtermCubeAndGreys) {
  EXPECT_EQ(Color::Palette(196).ToRgb(), 0xff0000u);  // 16 + 36*5
  EXPECT_EQ(Color::Palette(214).ToRgb(), 0xffaf00u);  // 16 + 36*5 + 6*3
  // The grey ramp starts at 232 with 8 and steps by 10, so 255 gives 8 + 10 * 23 = 238, which is
  // 0xee.
  EXPECT_EQ(Color::Palette(232).ToRgb(), 0x080808u);
  EXPECT_EQ(Color::Palette(255).ToRgb(), 0xeeeeeeu);
  EXPECT_EQ(colors::kAqua.ToRgb(), 0x00ffffu);
  // A default Color has no RGB value.
  EXPECT_FALSE(Color().ToRgb().has_value());
}

struct NearestCase {
  Color color;
  // count: how many palette entries the terminal has.
  int count;
  int expected;
};

TEST(ColorNearest, PicksTheClosestEntryTheTerminalHas) {
  // With 16 entries pure red maps to bright red 9 and 0x800000 to maroon 1; palette 196 is
  // 0xff0000 and so also gives 9.
  const std::vector<NearestCase> cases = {
      {Color::Rgb(0xffa500), 256, 214},  // orange: red 255, green 165 is nearest the cube's 175
      {Color::Rgb(0x00008b), 256, 18},   // dark blue: blue 139 is nearest the cube's 135
      {Color::Rgb(0x808080), 256, 244},  // a true grey lands on the grey ramp (8 + 10*12 = 128)
      {colors::kAqua, 256, 14},          // palette colours the terminal has stay themselves
      {Color::Rgb(0xff0000), 16, 9},
      {Color::Rgb(0x800000), 16, 1},
      {Color::Palette(196), 16, 9},
      {colors::kYellow, 8, 3},  // bright colours fall back to their plain counterparts
      {colors::kGray, 8, 7},
      {colors::kOlive, 8, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NearestPaletteIndex(c.color, c.count), c.expected) << c.count << " colours";
  }
}

}  // namespace
}  // namespace vexlon::ui
