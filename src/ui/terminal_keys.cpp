#include "ui/terminal_keys.hpp"

// Last: curses.h defines macros that would clash with the standard headers.
#include <curses.h>

namespace vexlon::ui::terminal_keys {

// Key sequences terminals send that their terminfo entries do not always list:
// Home/End in their xterm, VT220 and rxvt forms, Shift-Tab, and F1-F4 in both
// the SS3 and CSI forms.
void DefineExtraKeys() {
  struct Extra {
    const char* sequence;
    int code;
  };
  static const Extra kExtras[] = {
      {"\033[H", KEY_HOME},   {"\033[F", KEY_END},    {"\033OH", KEY_HOME},   {"\033OF", KEY_END},
      {"\033[1~", KEY_HOME},  {"\033[4~", KEY_END},   {"\033[7~", KEY_HOME},  {"\033[8~", KEY_END},
      {"\033[Z", KEY_BTAB},   {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},
      {"\033OS", KEY_F(4)},   {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)},
      {"\033[14~", KEY_F(4)},
  };
  // A sequence the terminal's description already gives a meaning keeps it.
  for (const auto& e : kExtras) {
    if (key_defined(e.sequence) == 0) define_key(e.sequence, e.code);
  }
}

void DefineMouseReport() {
  define_key("\033[<", 0);
  define_key("\033[<", kMouseReportCode);
}

std::optional<Key> FromCurses(int code) {
  switch (code) {
    case KEY_UP:
      return Key(KeyCode::Up);
    case KEY_DOWN:
      return Key(KeyCode::Down);
    case KEY_LEFT:
      return Key(KeyCode::Left);
    case KEY_RIGHT:
      return Key(KeyCode::Right);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return Key(KeyCode::Home);  // xterm calls ESC[1~ "find"
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return Key(KeyCode::End);  // and ESC[4~ "select"
    case KEY_PPAGE:
    case KEY_A3:
      return Key(KeyCode::PageUp);
    case KEY_NPAGE:
    case KEY_C3:
      return Key(KeyCode::PageDown);
    case KEY_BTAB:
      return Key(KeyCode::Backtab);
    case KEY_DC:
      return Key(KeyCode::Delete);
    case KEY_IC:
      return Key(KeyCode::Insert);
    case KEY_BACKSPACE:
      return Key(KeyCode::Backspace);
    case KEY_ENTER:
      return Key(KeyCode::Enter);
    default:
      break;
  }
  if (code >= KEY_F(1) && code <= KEY_F(12)) return Key::Function(code - KEY_F(0));
  return std::nullopt;
}

}  // namespace vexlon::ui::terminal_keys
