#pragma once
// Whole screens compared with the captures kept under tests/tui/golden/: a
// change anywhere on the screen shows as the rows it changed, and a reviewer
// reads the captures as a user would see the screen.
//
// Each capture is two files: NAME.txt, the rows as text, and NAME.colours.txt,
// the same grid with one letter a cell for the colour its character is drawn
// in, followed by the rows whose background is not the terminal's. Running the
// tests with VEXLON_UPDATE_GOLDEN=1 writes the files from what the screen
// shows instead of comparing; review the difference before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "ui/canvas.hpp"
#include "util/text.hpp"

namespace vexlon::tui::test {

// The rows of the screen, trailing blanks dropped, each ending in '\n'.
inline std::string ScreenText(const ui::Canvas& canvas) {
  std::string out;
  for (int y = 0; y < canvas.Height(); ++y) {
    std::string row = canvas.RowText(y);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += row + '\n';
  }
  return out;
}

// One letter per colour of the sixteen, by its name; the default colour is
// '-'; any other colour a digit, named in the legend.
class ColourLetters {
 public:
  char Of(const ui::Color& c) {
    if (c.IsDefault()) return Use('-', "default");
    if (c.GetKind() == ui::Color::Kind::Palette && c.Value() < 16) {
      static constexpr const char* kNames[16] = {"black", "maroon",  "green", "olive", "navy", "purple",
                                                 "teal",  "silver",  "gray",  "red",   "lime", "yellow",
                                                 "blue",  "fuchsia", "aqua",  "white"};
      // Gray is "e" and black "k", leaving "g" and "b" to green and blue.
      static constexpr char kLetters[17] = "kmgontpserlybfaw";
      return Use(kLetters[c.Value()], kNames[c.Value()]);
    }
    for (const auto& [letter, colour] : others_) {
      if (colour == c) return letter;
    }
    const char letter = static_cast<char>('1' + others_.size() % 9);
    others_.emplace_back(letter, c);
    std::ostringstream name;
    if (c.GetKind() == ui::Color::Kind::Rgb) {
      name << '#' << std::hex;
      name.width(6);
      name.fill('0');
      name << c.Value();
    } else {
      name << "palette " << c.Value();
    }
    return Use(letter, name.str());
  }
  // "a aqua, e gray, ..." for the letters used, in letter order.
  std::string Legend() const {
    std::string out;
    for (const auto& [letter, name] : used_) out += (out.empty() ? "" : ", ") + std::string(1, letter) + " " + name;
    return out;
  }

 private:
  char Use(char letter, const std::string& name) {
    used_[letter] = name;
    return letter;
  }
  std::vector<std::pair<char, ui::Color>> others_;
  std::map<char, std::string> used_;
};

// The colours of the screen: a grid as wide as the screen with the letter of
// each drawn character's foreground (upper case when bold) and a blank for a
// blank cell, then each row that has a background of its own, numbered, with
// the letter of every cell's background. A legend names the letters.
inline std::string ColourMap(const ui::Canvas& canvas) {
  ColourLetters fg_letters;
  ColourLetters bg_letters;
  std::string grid;
  std::string backgrounds;
  for (int y = 0; y < canvas.Height(); ++y) {
    std::string fg_row;
    std::string bg_row;
    bool own_background = false;
    for (int x = 0; x < canvas.Width(); ++x) {
      const ui::Cell& cell = canvas.At(x, y);
      // The right half of a wide character takes the letter of its left half.
      const ui::Cell& drawn = cell.width == 0 && x > 0 ? canvas.At(x - 1, y) : cell;
      char letter = ' ';
      if (drawn.ch != U' ') {
        letter = fg_letters.Of(drawn.style.fg);
        if ((drawn.style.attrs & ui::AttrBold) != 0 && letter >= 'a' && letter <= 'z')
          letter = static_cast<char>(letter - 'a' + 'A');
      }
      fg_row += letter;
      own_background = own_background || !cell.style.bg.IsDefault();
      bg_row += bg_letters.Of(cell.style.bg);
    }
    while (!fg_row.empty() && fg_row.back() == ' ') fg_row.pop_back();
    grid += fg_row + '\n';
    if (own_background) {
      char number[16];
      std::snprintf(number, sizeof number, "%2d ", y);
      backgrounds += number + bg_row + '\n';
    }
  }
  return "foreground (upper case: bold): " + fg_letters.Legend() + "\n" + grid +
         "background, rows that have one (row number first): " + bg_letters.Legend() + "\n" + backgrounds;
}

// Whether text is what the golden file name holds; with VEXLON_UPDATE_GOLDEN=1
// the file is written with text instead. A mismatch names the rows that differ.
inline ::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& text) {
  const std::string path = testing::SourceDir() + "/tests/tui/golden/" + name;
  const char* update = std::getenv("VEXLON_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return ::testing::AssertionFailure() << "no golden file " << path
                                         << " (VEXLON_UPDATE_GOLDEN=1 writes it); the screen shows:\n"
                                         << text;
  }
  std::stringstream want;
  want << in.rdbuf();
  if (want.str() == text) return ::testing::AssertionSuccess();

  auto lines = [](const std::string& s) {
    std::vector<std::string> out;
    std::istringstream stream(s);
    for (std::string line; std::getline(stream, line);) out.push_back(line);
    return out;
  };
  const std::vector<std::string> want_lines = lines(want.str());
  const std::vector<std::string> got_lines = lines(text);
  auto failure = ::testing::AssertionFailure();
  failure << path << " differs (VEXLON_UPDATE_GOLDEN=1 rewrites it):\n";
  for (size_t i = 0; i < std::max(want_lines.size(), got_lines.size()); ++i) {
    const std::string w = i < want_lines.size() ? want_lines[i] : "<none>";
    const std::string g = i < got_lines.size() ? got_lines[i] : "<none>";
    if (w != g) failure << "line " << i + 1 << "\n  want |" << w << "|\n  got  |" << g << "|\n";
  }
  return failure << "the screen shows:\n" << text;
}

}  // namespace vexlon::tui::test
