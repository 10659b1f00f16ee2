// The test helpers that read the interface's markup as a user does: words
// apart from colours. The page tests lean on them, so they must not pass
// what the screen would not show.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/markup.hpp"
#include "ui/ui_test_util.hpp"

namespace vexlon::ui::test {
namespace {

TEST(MarkupReading, PlainTextIsWhatTheWidgetsShow) {
  const struct {
    const char* markup;
    const char* shown;
  } cases[] = {
      {" [white]Source: [aqua]UDP[white]", " Source: UDP"},
      {"[yellow::b]Head[white::-]\n[gray]─[white]\n", "Head\n─\n"},  // line breaks kept, as text views keep them
      {"[Access-Request, Access-Reject] [::1]", "[Access-Request, Access-Reject] [::1]"},  // not tags
      {"[red[]x", "[red]x"},                                                               // escaped text
      {"a\x1b[2Jb", "a\\x1b[2Jb"},                                                         // controls drawn visibly
  };
  for (const auto& c : cases) EXPECT_EQ(PlainText(c.markup), c.shown) << c.markup;
  EXPECT_EQ(PlainText(Escape("[green]pwned")), "[green]pwned");
}

TEST(MarkupReading, TheStyleOfANamedPart) {
  const std::string status = " [white]Source: [aqua]UDP :1813[white]  │  Matched: [green]3[white] [red]⏸ PAUSED[white]";
  const struct {
    const char* context;
    const char* part;
    std::optional<Color> colour;
  } cases[] = {
      {"", "⏸ PAUSED", colors::kRed},
      {"", "UDP :1813", colors::kAqua},
      {"", "3", colors::kAqua},                // the first showing: the port's
      {"Matched: 3", "3", colors::kGreen},     // within its context
      {"", "Matched: 3", std::nullopt},        // two colours
      {"", "absent", std::nullopt},            // not shown
      {"Matched: 3", "PAUSED", std::nullopt},  // shown, but not within the context
      {"[aqua]", "UDP", std::nullopt},         // tags are not text
  };
  for (const auto& c : cases) EXPECT_EQ(ColourOf(status, c.context, c.part), c.colour) << c.context << " / " << c.part;
  EXPECT_EQ(StyleOf("[yellow::b]Head[white::-] x", "Head"), Style{}.WithFg(colors::kYellow).WithAttrs(AttrBold));
  EXPECT_EQ(StyleOf("[yellow::b]Head[white::-] x", "x"), Style{}.WithFg(colors::kWhite));
  // Wide and escaped characters count as the characters they are shown as.
  EXPECT_EQ(ColourOf("用户[red]名\x1b[white]!", "名\\x1b"), colors::kRed);
  EXPECT_EQ(ColourOf("用户[red]名\x1b[white]!", "!"), colors::kWhite);
}

}  // namespace
}  // namespace vexlon::ui::test
