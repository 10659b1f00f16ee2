/*
 * Draws the label centred in a filled area and runs the pressed action on Enter or space; focus
 * swaps the two colours and adds bold.
 */
#include "ui/button.hpp"

#include <algorithm>

namespace vexlon::ui {
namespace {

// Colours when not focused; focused, the two are swapped.
constexpr Color kLabelColor = colors::kWhite;
constexpr Color kButtonColor = colors::kBlue;

}  // namespace

int Button::PreferredWidth() const { return TextWidth(label_) + 4; }

bool Button::HandleKey(const Key& key) {
  if (key.code == KeyCode::Enter || key.Is(U' ')) {
    if (pressed_) pressed_();
    return true;
  }
  return false;
}

void Button::DrawContent(Region& inner) {
  Style style = HasFocus() ? Style{kButtonColor, kLabelColor, AttrBold} : Style{kLabelColor, kButtonColor, AttrNone};
  inner.Fill(style);
  // A label 2 wide in 10 columns starts at x = (10 - 2) / 2 = 4; a wider label starts at 0 and
  // Print stops at the right edge.
  int x = std::max(0, (inner.Width() - TextWidth(label_)) / 2);
  inner.Print(x, inner.Height() / 2, label_, style);
}

}  // namespace vexlon::ui
