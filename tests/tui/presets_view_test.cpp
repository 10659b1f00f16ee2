// The presets picker: its items with shortcuts and secondary lines, and the
// keys that apply a preset or leave.
#include "tui/presets_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/ui_test_util.hpp"

namespace vexlon::tui {
namespace {

using ui::test::ColourOf;
using ui::test::find;
using ui::test::PlainText;
using ui::test::render;

// The built-in presets as the application gets them: sorted by key.
std::vector<config::PresetEntry> Builtins() {
  auto presets = config::BuiltinPresets();
  std::sort(presets.begin(), presets.end(), [](const auto& a, const auto& b) { return a.Key < b.Key; });
  return presets;
}

class PresetsViewTest : public ::testing::Test {
 protected:
  void Build(std::vector<config::PresetEntry> presets) {
    view_ = PresetsView::NewPresetsView(
        std::move(presets), [this](const std::string& f) { applied_.push_back(f); }, [this] { ++closed_; });
  }
  bool Press(const ui::Key& k) { return view_->List()->HandleKey(k); }

  std::shared_ptr<PresetsView> view_;
  std::vector<std::string> applied_;
  int closed_ = 0;
};

TEST_F(PresetsViewTest, BuiltinPresetsInOrderWithDigitShortcuts) {
  Build(Builtins());
  auto list = view_->List();
  const std::vector<std::string> names = {"Session Boundaries",  "Authentication Traffic",     "CoA & Disconnect",
                                          "Long Sessions (>1h)", "All Except Interim Updates", "Auth Rejects Only"};
  ASSERT_EQ(list->ItemCount(), 6);
  for (int i = 0; i < 6; ++i) {
    const auto& item = list->Item(i);
    EXPECT_EQ(PlainText(item.main_text), names[static_cast<size_t>(i)]);
    EXPECT_EQ(ColourOf(item.main_text, names[static_cast<size_t>(i)]), ui::colors::kYellow) << item.main_text;
    EXPECT_EQ(item.shortcut, U'1' + static_cast<char32_t>(i));
  }
  const std::string secondary_text = list->Item(3).secondary_text;
  EXPECT_EQ(PlainText(secondary_text), "Sessions active longer than 1 hour — Acct-Session-Time > 3600");
  EXPECT_EQ(ColourOf(secondary_text, PlainText(secondary_text)), ui::colors::kGray) << secondary_text;

  ui::Canvas c = render(*view_->Primitive(), 100, 16);
  EXPECT_NE(find(c, " Filter Presets (?) "), std::nullopt);
  EXPECT_EQ(c.At(0, 0).style.fg, ui::colors::kAqua);
  auto first = find(c, "Session Boundaries");
  ASSERT_TRUE(first);
  EXPECT_EQ(c.At(first->x, first->y).style.fg, ui::colors::kYellow);
  // The selected item is drawn on dark cyan across the whole width.
  EXPECT_EQ(c.At(first->x, first->y).style.bg, ui::Color::Rgb(0x008B8B));
  EXPECT_EQ(c.At(90, first->y).style.bg, ui::Color::Rgb(0x008B8B));
  auto secondary = find(c, "Sessions active longer than 1 hour — Acct-Session-Time > 3600");
  ASSERT_TRUE(secondary) << c.Text();
  EXPECT_EQ(c.At(secondary->x, secondary->y).style.fg, ui::colors::kGray);
  EXPECT_EQ(secondary->y, first->y + 7) << "each item a main line and a secondary line";
}

TEST_F(PresetsViewTest, DigitAppliesItsPresetAtOnce) {
  Build(Builtins());
  EXPECT_TRUE(Press(ui::Key::Character('3')));
  ASSERT_EQ(applied_.size(), 1u);
  EXPECT_EQ(applied_[0],
            "packet.type in [CoA-Request, CoA-ACK, CoA-NAK, Disconnect-Request, Disconnect-ACK, Disconnect-NAK]");
  EXPECT_TRUE(Press(ui::Key::Character('6')));
  EXPECT_EQ(applied_.back(), "packet.type == Access-Reject");
  EXPECT_FALSE(Press(ui::Key::Character('7'))) << "no seventh preset";
  EXPECT_FALSE(Press(ui::Key::Character('x')));
  EXPECT_EQ(applied_.size(), 2u);
}

TEST_F(PresetsViewTest, SelectionWrapsAndEnterOrSpaceChooses) {
  Build(Builtins());
  auto list = view_->List();
  Press(ui::KeyCode::Up);
  EXPECT_EQ(list->CurrentItem(), 5) << "Up on the first goes to the last";
  Press(ui::KeyCode::Down);
  EXPECT_EQ(list->CurrentItem(), 0) << "Down on the last goes to the first";
  Press(ui::KeyCode::Backtab);
  EXPECT_EQ(list->CurrentItem(), 5);
  Press(ui::KeyCode::Home);
  Press(ui::KeyCode::Down);
  Press(ui::KeyCode::Enter);
  Press(ui::Key::Character(' '));
  ASSERT_EQ(applied_.size(), 2u);
  EXPECT_EQ(applied_[0], Builtins()[1].Preset.Filter);
  EXPECT_EQ(applied_[1], applied_[0]);
  Press(ui::KeyCode::Escape);
  EXPECT_EQ(closed_, 1);
}

TEST_F(PresetsViewTest, OnlyTheFirstNineHaveShortcuts) {
  std::vector<config::PresetEntry> presets;
  for (int i = 0; i < 12; ++i) {
    presets.push_back(
        {"k" + std::to_string(i), {"P" + std::to_string(i), "User-Name == \"u" + std::to_string(i) + "\"", ""}});
  }
  Build(presets);
  auto list = view_->List();
  ASSERT_EQ(list->ItemCount(), 12);
  EXPECT_EQ(list->Item(8).shortcut, U'9');
  for (int i = 9; i < 12; ++i) EXPECT_EQ(list->Item(i).shortcut, 0u) << i;
  // Without a description the secondary line is the filter alone.
  EXPECT_EQ(PlainText(list->Item(0).secondary_text), "User-Name == \"u0\"");
  EXPECT_EQ(ColourOf(list->Item(0).secondary_text, "User-Name == \"u0\""), ui::colors::kGray);
  Press(ui::Key::Character('9'));
  EXPECT_EQ(applied_, (std::vector<std::string>{"User-Name == \"u8\""}));
  Press(ui::KeyCode::End);
  Press(ui::KeyCode::Enter);
  EXPECT_EQ(applied_.back(), "User-Name == \"u11\"");
}

TEST_F(PresetsViewTest, NoPresetsShowAnEmptyBorderedList) {
  Build({});
  ui::Canvas c = render(*view_->Primitive(), 40, 6);
  EXPECT_NE(find(c, " Filter Presets (?) "), std::nullopt);
  EXPECT_EQ(view_->List()->ItemCount(), 0);
  Press(ui::KeyCode::Enter);
  EXPECT_TRUE(applied_.empty());
}

// Preset texts come from the user's files: they show as written.
TEST_F(PresetsViewTest, PresetTextsAreNotMarkup) {
  Build({{"a", {"[red]Name", "User-Name == \"[green]x\"", "says [blue]hi\x1b"}}});
  ui::Canvas c = render(*view_->Primitive(), 80, 6);
  auto name = find(c, "[red]Name");
  ASSERT_TRUE(name) << c.Text();
  EXPECT_EQ(c.At(name->x, name->y).style.fg, ui::colors::kYellow);
  auto second = find(c, "says [blue]hi\\x1b — User-Name == \"[green]x\"");
  ASSERT_TRUE(second) << c.Text();
  EXPECT_EQ(c.At(second->x + 5, second->y).style.fg, ui::colors::kGray);
  Press(ui::Key::Character('1'));
  EXPECT_EQ(applied_, (std::vector<std::string>{"User-Name == \"[green]x\""}));
}

}  // namespace
}  // namespace vexlon::tui
