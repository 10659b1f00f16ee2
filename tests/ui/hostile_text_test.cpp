// Text from the network goes into every kind of widget. Whatever it holds
// (escape sequences, invalid UTF-8, brackets that look like tags, wide and
// zero-width characters) and however small the screen, the canvas must end up
// holding only printable characters, with every wide character whole.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/flex.hpp"
#include "ui/form.hpp"
#include "ui/list.hpp"
#include "ui/markup.hpp"
#include "ui/pages.hpp"
#include "ui/table.hpp"
#include "ui/text_view.hpp"
#include "ui_test_util.hpp"

namespace vexlon::ui {
namespace {

using namespace std::string_literals;

const std::string kHostile =
    "\x1b[2J\x1b]0;title\x07[red]x[::b]\r\n\t\xff\xc0\x80\xc2\x9b宽\u0301\u202e[[]]\x7f\x00end"s;

using Factory = std::function<std::shared_ptr<Widget>(const std::string&)>;

std::vector<std::pair<const char*, Factory>> factories() {
  return {
      {"TextViewMarkup",
       [](const std::string& t) {
         auto v = std::make_shared<TextView>();
         v->set_markup(true);
         v->set_border(true);
         v->set_title(t);
         v->set_text(t + "\n" + escape(t));
         return v;
       }},
      {"TextViewPlainNoWrap",
       [](const std::string& t) {
         auto v = std::make_shared<TextView>();
         v->set_wrap(false);
         v->set_text(t);
         return v;
       }},
      {"InputField",
       [](const std::string& t) {
         auto v = std::make_shared<InputField>();
         v->set_label(t);
         v->set_text(t);
         v->set_has_focus(true);
         return v;
       }},
      {"Table",
       [](const std::string& t) {
         auto cells = std::make_shared<TableCells>();
         for (int r = 0; r < 3; ++r) {
           for (int c = 0; c < 3; ++c) cells->set_cell(r, c, TableCell{t, Color(), AttrNone, r > 0, c, Align::Left});
         }
         auto v = std::make_shared<Table>();
         v->set_data_source(cells);
         v->set_fixed_rows(1);
         v->set_selectable(true);
         return v;
       }},
      {"List",
       [](const std::string& t) {
         auto v = std::make_shared<List>();
         v->set_border(true);
         v->add_item(t, t, U'1', {});
         v->add_item(t, "", 0, {});
         return v;
       }},
      {"Form",
       [](const std::string& t) {
         auto v = std::make_shared<Form>();
         v->set_border(true);
         v->add_drop_down(t, {t, "b"}, 0);
         v->add_input_field(t, t, 10);
         v->add_button(t, {});
         v->set_has_focus(true);
         v->handle_key(KeyCode::Enter);  // open the option list
         return v;
       }},
      {"FlexInPages",
       [](const std::string& t) {
         auto text = std::make_shared<TextView>();
         text->set_text(t);
         auto flex = std::make_shared<Flex>();
         flex->add_item(text, 1, 0, true);
         flex->add_item(text, 0, 1, false);
         auto pages = std::make_shared<Pages>();
         pages->add_page(t, flex, true);
         return pages;
       }},
  };
}

void expect_sound(const Canvas& c, const std::string& what) {
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const Cell& cell = c.at(x, y);
      char32_t ch = cell.ch;
      ASSERT_FALSE(ch < 0x20 || (ch >= 0x7f && ch < 0xa0)) << what << " control character at " << x << "," << y;
      if (cell.width == 0) {
        ASSERT_TRUE(x > 0 && c.at(x - 1, y).width == 2) << what << " stray half at " << x << "," << y;
      } else if (cell.width == 2) {
        ASSERT_TRUE(x + 1 < c.width() && c.at(x + 1, y).width == 0) << what << " cut wide character at " << x;
      } else {
        ASSERT_EQ(cell.width, 1) << what;
      }
    }
  }
}

TEST(HostileText, EveryWidgetDrawsOnlyPrintableWholeCharactersAtEverySize) {
  const std::vector<std::pair<int, int>> sizes = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {7, 3}, {40, 10}, {120, 30}};
  for (const auto& [name, make] : factories()) {
    auto widget = make(kHostile);
    for (auto [w, h] : sizes) {
      Canvas c = test::render(*widget, w, h);
      expect_sound(c, std::string(name) + " at " + std::to_string(w) + "x" + std::to_string(h));
    }
    if (HasFatalFailure()) return;
  }
}

TEST(HostileText, EscapedTextShowsExactlyAsWritten) {
  auto v = std::make_shared<TextView>();
  v->set_markup(true);
  v->set_text("[yellow]" + escape("[red]User[::b]") + "[white]");
  Canvas c = test::render(*v, 30, 1);
  EXPECT_EQ(test::row(c, 0), "[red]User[::b]");
  EXPECT_EQ(c.at(0, 0).style.fg, colors::yellow);
}

}  // namespace
}  // namespace vexlon::ui
