/*
 * Gives keys their display names and maps single terminal bytes to Keys. Name indexes kNames by
 * the KeyCode value; Rune, Ctrl and F12, which the array does not cover, are handled in the
 * switch.
 */
#include "ui/key.hpp"

#include <array>

#include "util/text.hpp"

namespace vexlon::ui {

std::string Key::Name() const {
  // The order must follow KeyCode: index 2 is Enter and 17 is F1. The two empty entries stand for
  // Rune and Ctrl, which the switch handles.
  static constexpr std::array<const char*, 28> kNames = {
      "",     "",     "Enter", "Esc",  "Tab", "Backtab", "Backspace", "Delete", "Insert", "Up",
      "Down", "Left", "Right", "Home", "End", "PgUp",    "PgDn",      "F1",     "F2",     "F3",
      "F4",   "F5",   "F6",    "F7",   "F8",  "F9",      "F10",       "F11"};
  std::string out = alt ? "Alt-" : "";
  switch (code) {
    case KeyCode::Rune:
      util::AppendUTF8(out, rune);
      return out;
    case KeyCode::Ctrl:
      out += "Ctrl-";
      // Letters kept in lower case are shown in upper case ("Ctrl-C"); other characters, such as
      // '\', stay as they are.
      out += static_cast<char>(rune >= 'a' && rune <= 'z' ? rune - 'a' + 'A' : rune);
      return out;
    case KeyCode::F12:
      return out + "F12";
    default:
      return out + kNames[static_cast<size_t>(code)];
  }
}

Key KeyFromChar(char32_t c) {
  switch (c) {
    case '\r':
    case '\n':
      return KeyCode::Enter;
    case '\t':
      return KeyCode::Tab;
    case 0x1b:
      return KeyCode::Escape;
    case 0x08:
    case 0x7f:
      return KeyCode::Backspace;
    case 0:
      return Key::Ctrl('@');
    default:
      break;
  }
  // Bytes 1 to 26 are Ctrl-A to Ctrl-Z: 0x03 gives 'a' + 2, Ctrl-C. Tab, Enter and Backspace are
  // matched above and never get here.
  if (c < 0x1b) return Key::Ctrl(static_cast<char>('a' + c - 1));
  // 0x1c to 0x1f map to '@' + c, so 0x1c is Ctrl-\; 0x1b was taken as Escape above.
  if (c < 0x20) return Key::Ctrl(static_cast<char>('@' + c));  // Ctrl-\ ] ^ _
  return Key::Character(c);
}

}  // namespace vexlon::ui
