/*
 * Maps colour names and hex strings to Color values, converts any Color to RGB, and finds the
 * nearest palette entry for a terminal with fewer colours. Names are tried against the sixteen
 * basic names first and then by binary search of the sorted W3C table; palette entries become RGB
 * through the basic table, the 6x6x6 cube and the grey ramp in PaletteRgb. NearestPaletteIndex
 * keeps palette colours the terminal can show, folds the bright colours on small palettes, and
 * otherwise picks the entry with the smallest Distance.
 */
#include "ui/color.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "util/text.hpp"

namespace vexlon::ui {
namespace {

struct NamedColor {
  std::string_view name;
  uint32_t rgb;
};

// The W3C (CSS) colour names, sorted by name for binary search.
constexpr NamedColor kW3CColors[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// The sixteen basic names in palette order: these mean the terminal's own
// colours 0-15, whatever shade the terminal gives them.
constexpr std::array<std::string_view, 16> kBasicNames = {
    "black", "maroon", "green", "olive",  "navy", "purple",  "teal", "silver",
    "gray",  "red",    "lime",  "yellow", "blue", "fuchsia", "aqua", "white",
};

// The RGB reported for palette entries 0-15, in the same order as kBasicNames; each matches the
// W3C value of that name.
constexpr std::array<uint32_t, 16> kBasicRgb = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xc0c0c0,
    0x808080, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff,
};

// The six intensities used on each axis of the colour cube at entries 16-231.
constexpr std::array<uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// Entry 196 gives i = 180: red level 180 / 36 = 5 (255), green (180 / 6) % 6 = 0, blue 180 % 6 =
// 0, so 0xff0000; grey entry 232 gives level 8 (0x080808) and each next entry adds 10, up to 238
// at entry 255.
uint32_t PaletteRgb(uint32_t index) {
  if (index < 16) return kBasicRgb[index];
  if (index < 232) {
    uint32_t i = index - 16;
    return (uint32_t{kCubeLevels[i / 36]} << 16) | (uint32_t{kCubeLevels[(i / 6) % 6]} << 8) | kCubeLevels[i % 6];
  }
  uint32_t level = 8 + (index - 232) * 10;
  return (level << 16) | (level << 8) | level;
}

// Perceptually weighted distance ("redmean"), good enough to pick a palette entry.
long Distance(uint32_t a, uint32_t b) {
  long r1 = (a >> 16) & 0xff, g1 = (a >> 8) & 0xff, b1 = a & 0xff;
  long r2 = (b >> 16) & 0xff, g2 = (b >> 8) & 0xff, b2 = b & 0xff;
  long rm = (r1 + r2) / 2, dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  // The red and blue weights slide with the mean red rm, while green always weighs 4; black
  // against 0x800000 gives rm 64, dr -128, so (576 * 16384) >> 8 = 36864 with the other two terms
  // 0.
  return (((512 + rm) * dr * dr) >> 8) + 4 * dg * dg + (((767 - rm) * db * db) >> 8);
}

std::optional<uint32_t> ParseHex(std::string_view s) {
  // Only the full "#rrggbb" form is accepted; "#fff", "#1234567" and any non-hex digit give
  // nullopt.
  if (s.size() != 7 || s[0] != '#') return std::nullopt;
  uint32_t v = 0;
  for (char c : s.substr(1)) {
    const int d = util::HexDigitValue(c);
    if (d < 0) return std::nullopt;
    // Each digit shifts in four bits, so "#ff8000" builds 0xff8000.
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return v;
}

}  // namespace

std::optional<uint32_t> Color::ToRgb() const {
  switch (kind_) {
    case Kind::Default:
      return std::nullopt;
    case Kind::Palette:
      return PaletteRgb(value_);
    case Kind::Rgb:
      return value_;
  }
  // Reached only for a kind outside the enum's three values.
  return std::nullopt;
}

std::optional<Color> ColorFromName(std::string_view name) {
  // A leading '#' never falls through to the name tables, even when the hex is bad.
  if (!name.empty() && name[0] == '#') {
    if (auto v = ParseHex(name)) return Color::Rgb(*v);
    return std::nullopt;
  }
  // Basic names win over the W3C table, so "red" is palette 9 rather than true colour 0xff0000,
  // while "cyan", which is not a basic name, becomes the true colour 0x00ffff.
  for (size_t i = 0; i < kBasicNames.size(); ++i) {
    if (kBasicNames[i] == name) return Color::Palette(static_cast<uint8_t>(i));
  }
  // The search relies on kW3CColors staying sorted by name; matching is case-sensitive, so "Red"
  // and the empty string give nullopt.
  auto it = std::lower_bound(std::begin(kW3CColors), std::end(kW3CColors), name,
                             [](const NamedColor& c, std::string_view n) { return c.name < n; });
  if (it != std::end(kW3CColors) && it->name == name) return Color::Rgb(it->rgb);
  return std::nullopt;
}

uint8_t NearestPaletteIndex(Color c, int count) {
  auto rgb = c.ToRgb();
  // The default colour has no RGB and maps to entry 0.
  if (!rgb) return 0;
  // A palette colour the terminal can show is returned unchanged.
  if (c.GetKind() == Color::Kind::Palette && static_cast<int>(c.Value()) < count) {
    return static_cast<uint8_t>(c.Value());
  }
  // Eight-colour terminals show the bright colours 9-15 as their plain
  // counterparts; gray (8) would vanish as black, so it becomes silver.
  if (c.GetKind() == Color::Kind::Palette && count < 16 && c.Value() < 16) {
    return static_cast<uint8_t>(c.Value() == 8 ? 7 : c.Value() - 8);
  }
  // Every other colour is matched by distance: a true colour on a 256-colour terminal searches
  // only 16-255, anything else searches 0 to count - 1; 0xff0000 at 256 finds entry 196 at
  // distance 0.
  int first = (count >= 256 && c.GetKind() == Color::Kind::Rgb) ? 16 : 0;
  int last = std::min(count, 256);
  uint8_t best = static_cast<uint8_t>(first);
  long best_distance = std::numeric_limits<long>::max();
  for (int i = first; i < last; ++i) {
    long d = Distance(*rgb, PaletteRgb(static_cast<uint32_t>(i)));
    // Strict less-than keeps the lowest index among equal distances.
    if (d < best_distance) {
      best_distance = d;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

}  // namespace vexlon::ui
