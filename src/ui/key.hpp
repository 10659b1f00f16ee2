#pragma once
// A key press as widgets see it, whatever terminal sent it.
#include <cstdint>
#include <string>

namespace vexlon::ui {

enum class KeyCode : uint8_t {
  Rune,  // a character; Key::rune holds it
  Ctrl,  // Ctrl with a letter or one of @ \ ] ^ _; Key::rune holds it (lower case)
  Enter,
  Escape,
  Tab,
  Backtab,
  Backspace,
  Delete,
  Insert,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

struct Key {
  KeyCode code = KeyCode::Rune;
  char32_t rune = 0;
  bool alt = false;  // the key came with Alt (Escape immediately followed by it)

  constexpr Key() = default;
  constexpr Key(KeyCode c) : code(c) {}  // NOLINT: a key code is a key
  static constexpr Key Character(char32_t c, bool alt = false) {
    Key k(KeyCode::Rune);
    k.rune = c;
    k.alt = alt;
    return k;
  }
  static constexpr Key Ctrl(char letter) {
    Key k(KeyCode::Ctrl);
    k.rune = static_cast<char32_t>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
    return k;
  }
  static constexpr Key Function(int n) { return Key(static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1)); }

  // True for the plain character c (no Alt).
  constexpr bool Is(char32_t c) const { return code == KeyCode::Rune && rune == c && !alt; }

  // "Enter", "F5", "Ctrl-C", "Alt-x", "a"...
  std::string Name() const;

  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// The key a single byte from the terminal stands for: control bytes become
// Enter, Tab, Backspace, Escape or Ctrl keys, anything else a character.
Key KeyFromChar(char32_t c);

}  // namespace vexlon::ui
