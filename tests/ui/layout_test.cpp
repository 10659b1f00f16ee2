/*
 * Tests how Flex divides rows or columns among its items, draws them and passes focus down, and
 * how Pages keeps one page in front. Every child is a TextView built by Label. Each test draws
 * through render on a canvas of a given size and reads the text back with rows or row.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/flex.hpp"
#include "ui/pages.hpp"
#include "ui/text_view.hpp"
#include "ui_test_util.hpp"

namespace vexlon::ui {
namespace {

using test::render;
using test::row;

// The child widget every layout test adds, holding the given text.
std::shared_ptr<TextView> Label(std::string text) {
  auto v = std::make_shared<TextView>();
  v->SetText(std::move(text));
  return v;
}

struct FlexCase {
  const char* name;
  // Each pair goes to AddItem as its fixed size followed by its proportion.
  std::vector<std::pair<int, int>> items;  // (fixed size, proportion)
  int total;
  std::vector<int> sizes;
};

TEST(Flex, FixedItemsFirstThenSharesOfTheRest) {
  // ThreeToTwo splits 27 as 27*3/5 = 16.2, rounded down to 16, and the last item gets the
  // remaining 11. FixedLargerThanSpace gives the first fixed item 5 and leaves only 2, so the
  // second fixed item is cut to 2 and the proportional one gets 0.
  const std::vector<FlexCase> cases = {
      {"MainPage", {{1, 0}, {1, 0}, {0, 1}, {1, 0}}, 30, {1, 1, 27, 1}},
      {"ThreeToTwo", {{0, 3}, {0, 2}}, 27, {16, 11}},
      {"RemainderToTheLast", {{0, 1}, {0, 1}, {0, 1}}, 10, {3, 3, 4}},
      {"FixedLargerThanSpace", {{5, 0}, {5, 0}, {0, 1}}, 7, {5, 2, 0}},
      {"NoShareGetsNothing", {{0, 0}, {0, 1}}, 10, {0, 10}},
  };
  for (const auto& c : cases) {
    Flex flex;
    for (auto [fixed, proportion] : c.items) flex.AddItem(Label("x"), fixed, proportion, false);
    EXPECT_EQ(flex.SizesFor(c.total), c.sizes) << c.name;
  }
}

// A message line takes the rows its wrapped text needs, before anything else,
// and none while it is empty.
TEST(Flex, AFittedItemTakesTheRowsItsTextWrapsTo) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::vector<std::string> rows;
  } cases[] = {
      {"Empty", "", 10, {"top", "a", "b", "c", "bottom"}},
      {"OneLine", "msg", 10, {"top", "msg", "a", "b", "bottom"}},
      {"Wrapped", "0123456789abcd", 10, {"top", "0123456789", "abcd", "a", "bottom"}},
      {"NeverMoreThanThereIs",
       "0123456789abcdefghijklmnopqrstuvwxyz0123456789",
       10,
       {"top", "0123456789", "abcdefghij", "klmnopqrst", "bottom"}},
  };
  // Height 5 leaves three rows between top and bottom. The fitted item takes its wrapped rows
  // first and the proportional item gets what is left. In NeverMoreThanThereIs, five wrapped rows
  // are cut to three and "a b c" gets none.
  for (const auto& c : cases) {
    auto flex = std::make_shared<Flex>();
    flex->AddItem(Label("top"), 1, 0, false);
    flex->AddFittedItem(Label(c.text));
    flex->AddItem(Label("a\nb\nc"), 0, 1, false);
    flex->AddItem(Label("bottom"), 1, 0, false);
    EXPECT_EQ(test::rows(render(*flex, c.width, 5)), c.rows) << c.name;
  }
}

TEST(Flex, DrawsItemsWhereTheirSizesPutThem) {
  auto flex = std::make_shared<Flex>();
  flex->AddItem(Label("top"), 1, 0, false);
  flex->AddItem(Label("a\nb\nc\nd"), 0, 3, false);
  flex->AddItem(Label("1\n2\n3"), 0, 2, false);
  flex->AddItem(Label("bottom"), 1, 0, false);
  // Seven rows minus two fixed ones leaves 5, split 3:2 into 3 and 2. The four-line label is cut
  // after c and the three-line one after 2.
  Canvas c = render(*flex, 10, 7);
  EXPECT_EQ(test::rows(c), (std::vector<std::string>{"top", "a", "b", "c", "1", "2", "bottom"}));

  Flex row_flex(Flex::Direction::Horizontal);
  row_flex.AddItem(Label("ab"), 2, 0, false);
  row_flex.AddItem(Label("cdef"), 0, 1, false);
  // "ab" takes its 2 fixed columns and "cdef" gets the remaining 3 of 5, so only "cde" shows.
  EXPECT_EQ(row(render(row_flex, 5, 1), 0), "abcde");
}

TEST(Flex, HandsTheFocusToItsFocusItem) {
  auto inner = std::make_shared<Flex>();
  auto table = Label("table");
  inner->AddItem(table, 0, 3, true);
  inner->AddItem(Label("detail"), 0, 2, false);
  auto outer = std::make_shared<Flex>();
  outer->AddItem(Label("input"), 1, 0, false);
  // Focus follows the focus item through nested Flexes: outer hands it to inner, and inner hands
  // it to table.
  outer->AddItem(inner, 0, 1, true);
  EXPECT_EQ(outer->FocusTarget(), table);
  auto plain = std::make_shared<Flex>();
  plain->AddItem(Label("x"), 1, 0, false);
  EXPECT_EQ(plain->FocusTarget(), plain) << "without a focus item the Flex keeps it";
}

class PagesTest : public ::testing::Test {
 protected:
  // The third AddPage argument is true only for main, which is why main starts in front. views_
  // keeps the pages in the same order, so tests can refer to a page by index.
  void SetUp() override {
    for (const char* name : {"main", "sessions", "stats", "help"}) {
      auto v = Label(std::string("page ") + name);
      views_.push_back(v);
      pages_->AddPage(name, v, std::string(name) == "main");
    }
  }
  std::shared_ptr<Pages> pages_ = std::make_shared<Pages>();
  std::vector<std::shared_ptr<TextView>> views_;
};

TEST_F(PagesTest, OnePageInFront) {
  EXPECT_EQ(pages_->FrontPage(), "main");
  EXPECT_EQ(row(render(*pages_, 20, 2), 0), "page main");
  pages_->SwitchToPage("help");
  EXPECT_EQ(pages_->FrontPage(), "help");
  EXPECT_EQ(row(render(*pages_, 20, 2), 0), "page help");
  std::vector<Widget*> shown;
  pages_->VisibleChildren(shown);
  EXPECT_EQ(shown, std::vector<Widget*>{views_[3].get()});
  EXPECT_EQ(pages_->FocusTarget(), views_[3]);
}

TEST_F(PagesTest, ShowAndHide) {
  pages_->ShowPage("stats");
  EXPECT_EQ(pages_->FrontPage(), "stats");
  std::vector<Widget*> shown;
  pages_->VisibleChildren(shown);
  // ShowPage brings stats to the front while main stays visible, so two children are shown.
  EXPECT_EQ(shown.size(), 2u) << "show_page leaves the others as they are";
  pages_->HidePage("stats");
  EXPECT_EQ(pages_->FrontPage(), "main");
  pages_->SwitchToPage("nope");
  EXPECT_EQ(pages_->FrontPage(), "main") << "an unknown name changes nothing";
  pages_->HidePage("main");
  // With main hidden as well, no page is in front: FrontPage is empty and the focus stays on Pages
  // itself.
  EXPECT_EQ(pages_->FrontPage(), "");
  EXPECT_EQ(pages_->FocusTarget(), pages_);
  EXPECT_TRUE(pages_->HasPage("sessions"));
  EXPECT_EQ(pages_->PageNamed("sessions"), views_[1]);
}

}  // namespace
}  // namespace vexlon::ui
