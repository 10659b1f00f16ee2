/*
 * Checks how single characters read from a raw terminal become keys, what names those keys report,
 * and how character, control and function keys compare. Each case goes through KeyFromChar and is
 * checked twice: once for equality with the expected Key and once for its Name. A mapping and its
 * name must therefore change together.
 */
#include "ui/key.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vexlon::ui {
namespace {

// One input character, the key it must become, and the name that key must report.
struct ByteCase {
  char32_t byte;
  Key key;
  const char* name;
};

// What a raw terminal sends for keys without escape sequences.
TEST(Key, FromTerminalBytes) {
  const std::vector<ByteCase> cases = {
      {'\r', KeyCode::Enter, "Enter"},
      {'\n', KeyCode::Enter, "Enter"},
      {'\t', KeyCode::Tab, "Tab"},
      {0x1b, KeyCode::Escape, "Esc"},
      {0x7f, KeyCode::Backspace, "Backspace"},
      {0x08, KeyCode::Backspace, "Backspace"},
      {0x03, Key::Ctrl('c'), "Ctrl-C"},
      {0x01, Key::Ctrl('a'), "Ctrl-A"},
      {0x1a, Key::Ctrl('z'), "Ctrl-Z"},
      {0x1c, Key::Ctrl('\\'), "Ctrl-\\"},
      {0x00, Key::Ctrl('@'), "Ctrl-@"},
      {'c', Key::Character('c'), "c"},
      {U'é', Key::Character(U'é'), "é"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyFromChar(c.byte), c.key) << c.name;
    EXPECT_EQ(KeyFromChar(c.byte).Name(), c.name);
  }
}

TEST(Key, CharacterKeysMatchByCharacter) {
  EXPECT_TRUE(Key::Character('c').Is('c'));
  EXPECT_FALSE(Key::Character('C').Is('c'));
  EXPECT_FALSE(Key::Character('c', true).Is('c')) << "Alt-c is another key";
  EXPECT_FALSE(Key::Ctrl('c').Is('c'));
  // Unlike character keys, Ctrl keys ignore the case of their letter.
  EXPECT_EQ(Key::Ctrl('C'), Key::Ctrl('c'));
  EXPECT_EQ(Key::Function(10), Key(KeyCode::F10));
  EXPECT_EQ(Key::Function(12).Name(), "F12");
  EXPECT_EQ(Key::Character('x', true).Name(), "Alt-x");
}

}  // namespace
}  // namespace vexlon::ui
