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

std::shared_ptr<TextView> label(std::string text) {
  auto v = std::make_shared<TextView>();
  v->set_text(std::move(text));
  return v;
}

struct FlexCase {
  const char* name;
  std::vector<std::pair<int, int>> items;  // (fixed size, proportion)
  int total;
  std::vector<int> sizes;
};

TEST(Flex, FixedItemsFirstThenSharesOfTheRest) {
  const std::vector<FlexCase> cases = {
      {"MainPage", {{1, 0}, {1, 0}, {0, 1}, {1, 0}}, 30, {1, 1, 27, 1}},
      {"ThreeToTwo", {{0, 3}, {0, 2}}, 27, {16, 11}},
      {"RemainderToTheLast", {{0, 1}, {0, 1}, {0, 1}}, 10, {3, 3, 4}},
      {"FixedLargerThanSpace", {{5, 0}, {5, 0}, {0, 1}}, 7, {5, 2, 0}},
      {"NoShareGetsNothing", {{0, 0}, {0, 1}}, 10, {0, 10}},
  };
  for (const auto& c : cases) {
    Flex flex;
    for (auto [fixed, proportion] : c.items) flex.add_item(label("x"), fixed, proportion, false);
    EXPECT_EQ(flex.sizes_for(c.total), c.sizes) << c.name;
  }
}

TEST(Flex, DrawsItemsWhereTheirSizesPutThem) {
  auto flex = std::make_shared<Flex>();
  flex->add_item(label("top"), 1, 0, false);
  flex->add_item(label("a\nb\nc\nd"), 0, 3, false);
  flex->add_item(label("1\n2\n3"), 0, 2, false);
  flex->add_item(label("bottom"), 1, 0, false);
  Canvas c = render(*flex, 10, 7);
  EXPECT_EQ(test::rows(c), (std::vector<std::string>{"top", "a", "b", "c", "1", "2", "bottom"}));

  Flex row_flex(Flex::Direction::Horizontal);
  row_flex.add_item(label("ab"), 2, 0, false);
  row_flex.add_item(label("cdef"), 0, 1, false);
  EXPECT_EQ(row(render(row_flex, 5, 1), 0), "abcde");
}

TEST(Flex, HandsTheFocusToItsFocusItem) {
  auto inner = std::make_shared<Flex>();
  auto table = label("table");
  inner->add_item(table, 0, 3, true);
  inner->add_item(label("detail"), 0, 2, false);
  auto outer = std::make_shared<Flex>();
  outer->add_item(label("input"), 1, 0, false);
  outer->add_item(inner, 0, 1, true);
  EXPECT_EQ(outer->focus_target(), table);
  auto plain = std::make_shared<Flex>();
  plain->add_item(label("x"), 1, 0, false);
  EXPECT_EQ(plain->focus_target(), plain) << "without a focus item the Flex keeps it";
}

class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"main", "sessions", "stats", "help"}) {
      auto v = label(std::string("page ") + name);
      views.push_back(v);
      pages->add_page(name, v, std::string(name) == "main");
    }
  }
  std::shared_ptr<Pages> pages = std::make_shared<Pages>();
  std::vector<std::shared_ptr<TextView>> views;
};

TEST_F(PagesTest, OnePageInFront) {
  EXPECT_EQ(pages->front_page(), "main");
  EXPECT_EQ(row(render(*pages, 20, 2), 0), "page main");
  pages->switch_to_page("help");
  EXPECT_EQ(pages->front_page(), "help");
  EXPECT_EQ(row(render(*pages, 20, 2), 0), "page help");
  std::vector<Widget*> shown;
  pages->visible_children(shown);
  EXPECT_EQ(shown, std::vector<Widget*>{views[3].get()});
  EXPECT_EQ(pages->focus_target(), views[3]);
}

TEST_F(PagesTest, ShowAndHide) {
  pages->show_page("stats");
  EXPECT_EQ(pages->front_page(), "stats");
  std::vector<Widget*> shown;
  pages->visible_children(shown);
  EXPECT_EQ(shown.size(), 2u) << "show_page leaves the others as they are";
  pages->hide_page("stats");
  EXPECT_EQ(pages->front_page(), "main");
  pages->switch_to_page("nope");
  EXPECT_EQ(pages->front_page(), "main") << "an unknown name changes nothing";
  pages->hide_page("main");
  EXPECT_EQ(pages->front_page(), "");
  EXPECT_EQ(pages->focus_target(), pages);
  EXPECT_TRUE(pages->has_page("sessions"));
  EXPECT_EQ(pages->page("sessions"), views[1]);
}

}  // namespace
}  // namespace vexlon::ui
