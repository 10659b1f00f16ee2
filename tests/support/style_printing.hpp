#pragma once
// Readable failure messages for the widget layer's colours and styles, for
// every test that compares them: widget tests and screens read back from tmux.
#include <ostream>

#include "ui/style.hpp"

namespace vexlon::ui {

inline void PrintTo(const Color& c, std::ostream* os) {
  switch (c.GetKind()) {
    case Color::Kind::Default:
      *os << "default";
      break;
    case Color::Kind::Palette:
      *os << "palette " << c.Value();
      break;
    case Color::Kind::Rgb:
      *os << "#" << std::hex << c.Value() << std::dec;
      break;
  }
}
inline void PrintTo(const Style& s, std::ostream* os) {
  *os << "{fg ";
  PrintTo(s.fg, os);
  *os << ", bg ";
  PrintTo(s.bg, os);
  *os << ", attrs " << int{s.attrs} << "}";
}

}  // namespace vexlon::ui
