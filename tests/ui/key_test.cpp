#include "ui/key.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vexlon::ui {
namespace {

struct ByteCase {
  char32_t byte;
  Key key;
  const char* name;
};

// What a raw terminal sends for keys without escape sequences.
TEST(Key, FromTerminalBytes) {
  const std::vector<ByteCase> cases = {
      {'\r', KeyCode::Enter, "Enter"},           {'\n', KeyCode::Enter, "Enter"},
      {'\t', KeyCode::Tab, "Tab"},               {0x1b, KeyCode::Escape, "Esc"},
      {0x7f, KeyCode::Backspace, "Backspace"},   {0x08, KeyCode::Backspace, "Backspace"},
      {0x03, Key::ctrl('c'), "Ctrl-C"},          {0x01, Key::ctrl('a'), "Ctrl-A"},
      {0x1a, Key::ctrl('z'), "Ctrl-Z"},          {0x1c, Key::ctrl('\\'), "Ctrl-\\"},
      {0x00, Key::ctrl('@'), "Ctrl-@"},          {'c', Key::character('c'), "c"},
      {U'é', Key::character(U'é'), "é"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_from_char(c.byte), c.key) << c.name;
    EXPECT_EQ(key_from_char(c.byte).name(), c.name);
  }
}

TEST(Key, CharacterKeysMatchByCharacter) {
  EXPECT_TRUE(Key::character('c').is('c'));
  EXPECT_FALSE(Key::character('C').is('c'));
  EXPECT_FALSE(Key::character('c', true).is('c')) << "Alt-c is another key";
  EXPECT_FALSE(Key::ctrl('c').is('c'));
  EXPECT_EQ(Key::ctrl('C'), Key::ctrl('c'));
  EXPECT_EQ(Key::function(10), Key(KeyCode::F10));
  EXPECT_EQ(Key::function(12).name(), "F12");
  EXPECT_EQ(Key::character('x', true).name(), "Alt-x");
}

}  // namespace
}  // namespace vexlon::ui
