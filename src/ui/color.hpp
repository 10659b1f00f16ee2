#pragma once
// Colours as widgets name them: the terminal's default colour, one of the 256
// palette entries (0-15 are the sixteen standard terminal colours) or a true
// colour. Owns the W3C colour names and the nearest-palette mapping used when a
// terminal has fewer colours than asked for.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vexlon::ui {

class Color {
 public:
  enum class Kind : uint8_t { Default, Palette, Rgb };

  constexpr Color() = default;
  static constexpr Color Palette(uint8_t index) { return Color(Kind::Palette, index); }
  static constexpr Color Rgb(uint32_t rgb) { return Color(Kind::Rgb, rgb & 0xffffff); }
  static constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return Rgb((uint32_t{r} << 16) | (uint32_t{g} << 8) | b);
  }

  constexpr Kind GetKind() const { return kind_; }
  constexpr bool IsDefault() const { return kind_ == Kind::Default; }
  // The palette index (Palette) or 0xRRGGBB value (Rgb).
  constexpr uint32_t Value() const { return value_; }
  // The colour as 0xRRGGBB: palette entries by the xterm palette, the sixteen
  // standard colours by their W3C values; the default colour has none.
  std::optional<uint32_t> ToRgb() const;

  friend constexpr bool operator==(const Color&, const Color&) = default;

 private:
  constexpr Color(Kind kind, uint32_t value) : kind_(kind), value_(value) {}
  Kind kind_ = Kind::Default;
  uint32_t value_ = 0;
};

// The sixteen standard terminal colours, in palette order.
namespace colors {
inline constexpr Color kBlack = Color::Palette(0);
inline constexpr Color kMaroon = Color::Palette(1);
inline constexpr Color kGreen = Color::Palette(2);
inline constexpr Color kOlive = Color::Palette(3);
inline constexpr Color kNavy = Color::Palette(4);
inline constexpr Color kPurple = Color::Palette(5);
inline constexpr Color kTeal = Color::Palette(6);
inline constexpr Color kSilver = Color::Palette(7);
inline constexpr Color kGray = Color::Palette(8);
inline constexpr Color kRed = Color::Palette(9);
inline constexpr Color kLime = Color::Palette(10);
inline constexpr Color kYellow = Color::Palette(11);
inline constexpr Color kBlue = Color::Palette(12);
inline constexpr Color kFuchsia = Color::Palette(13);
inline constexpr Color kAqua = Color::Palette(14);
inline constexpr Color kWhite = Color::Palette(15);
}  // namespace colors

// A W3C colour name (lower case, as the markup writes it) or "#rrggbb". The
// sixteen basic names are the palette colours 0-15; every other name is the true
// colour W3C gives it (orange is #FFA500). nullopt for anything else.
std::optional<Color> ColorFromName(std::string_view name);

// The palette entry nearest to c among the first `count` entries (8, 16 or 256);
// for 256, true colours are matched against the colour cube and grey ramp only,
// since entries 0-15 vary with the terminal's theme.
uint8_t NearestPaletteIndex(Color c, int count);

}  // namespace vexlon::ui
