// The reader of screens captured from tmux with their colours, which the
// end-to-end interface tests ask for the colour of a word: it must read the
// SGR sequences tmux writes as the colours the interface drew.
#include "support/terminal_cells.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/color.hpp"

namespace vexlon::testing {
namespace {

namespace colors = ui::colors;

TEST(TerminalCells, ReadsTheColoursTmuxWrites) {
  // As tmux capture-pane -e writes a selected row, a red cell, 256-colour and
  // true-colour backgrounds and a bold heading; colours run on across lines.
  const std::string captured =
      "\x1b[30m\x1b[106m14:03:07.120 Auth-Req  alice      \x1b[39m\x1b[49m\n"
      "14:03:07.135 \x1b[91mAuth-Reject\x1b[39m  bob  \x1b[91mReject\n"
      "still red\x1b[0m │plain│ \x1b[38;5;214;48;2;0;0;139mamber\x1b[0m \x1b[1;33mTIME\x1b[22m TYPE\x1b[m\n";
  TerminalCells cells(captured);
  const ui::Style selected = ui::Style{}.WithFg(colors::kBlack).WithBg(colors::kAqua);
  const ui::Style heading = ui::Style{}.WithFg(colors::kOlive).WithAttrs(ui::AttrBold);
  const struct {
    const char* part;
    const char* on_line;
    std::optional<ui::Style> style;
  } cases[] = {
      {"alice", "", selected},
      {"14:03:07.120", "", selected},
      {"Auth-Reject", "", ui::Style{}.WithFg(colors::kRed)},
      {"Reject", "Auth-Reject", ui::Style{}.WithFg(colors::kRed)},  // the word, not the end of Auth-Reject
      {"bob", "", ui::Style{}},
      {"still red", "", ui::Style{}.WithFg(colors::kRed)},
      {"plain", "", ui::Style{}},  // between box lines
      {"amber", "", ui::Style{}.WithFg(ui::Color::Palette(214)).WithBg(ui::Color::Rgb(0x00008b))},
      {"TIME", "", heading},
      {"TYPE", "", ui::Style{}.WithFg(colors::kOlive)},
      {"TIME TYPE", "", std::nullopt},  // two styles
      {"Auth", "", std::nullopt},       // only part of a word
      {"alice", "bob", std::nullopt},   // not on that line
  };
  for (const auto& c : cases) EXPECT_EQ(cells.StyleOf(c.part, c.on_line), c.style) << c.part << " / " << c.on_line;
  EXPECT_EQ(cells.Lines()[1], "14:03:07.135 Auth-Reject  bob  Reject");
}

}  // namespace
}  // namespace vexlon::testing
