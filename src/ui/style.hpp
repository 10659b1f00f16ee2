#pragma once
// The look of one character cell: foreground, background and attributes.
#include <cstdint>

#include "ui/color.hpp"

namespace vexlon::ui {

// Attribute bits; the markup letters are b, d, i, u and r.
enum Attr : uint8_t {
  AttrNone = 0,
  AttrBold = 1,
  AttrDim = 2,
  AttrItalic = 4,
  AttrUnderline = 8,
  AttrReverse = 16,
};

struct Style {
  Color fg;
  Color bg;
  uint8_t attrs = AttrNone;

  constexpr Style WithFg(Color c) const { return {c, bg, attrs}; }
  constexpr Style WithBg(Color c) const { return {fg, c, attrs}; }
  constexpr Style WithAttrs(uint8_t a) const { return {fg, bg, a}; }
  friend constexpr bool operator==(const Style&, const Style&) = default;
};

}  // namespace vexlon::ui
