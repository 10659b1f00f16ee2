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

// The s suffix builds a std::string of the literal's full length, so bytes after an embedded zero
// byte are kept.
const std::string kHostile =
    "\x1b[2J\x1b]0;title\x07[red]x[::b]\r\n\t\xff\xc0\x80\xc2\x9b宽\u0301\u202e[[]]\x7f\x00end"s;

using Factory = std::function<std::shared_ptr<Widget>(const std::string&)>;

// Each entry builds one widget kind with the text put into every slot it offers, named for failure
// messages.
std::vector<std::pair<const char*, Factory>> Factories() {
  return {
      {"TextViewMarkup",
       [](const std::string& t) {
         auto v = std::make_shared<TextView>();
         // Markup is on, and the text appears both raw, where its brackets may parse as tags, and
         // escaped, where they must not.
         v->SetMarkup(true);
         v->SetBorder(true);
         v->SetTitle(t);
         v->SetText(t + "\n" + Escape(t));
         return v;
       }},
      {"TextViewPlainNoWrap",
       [](const std::string& t) {
         auto v = std::make_shared<TextView>();
         // Without wrapping, the long line is cut at the widget's edge.
         v->SetWrap(false);
         v->SetText(t);
         return v;
       }},
      {"InputField",
       [](const std::string& t) {
         auto v = std::make_shared<InputField>();
         v->SetLabel(t);
         v->SetText(t);
         // Focused so the field also draws its cursor.
         v->SetHasFocus(true);
         return v;
       }},
      {"Table",
       [](const std::string& t) {
         auto cells = std::make_shared<TableCells>();
         for (int r = 0; r < 3; ++r) {
           // All nine cells of the 3 by 3 table hold the text.
           for (int c = 0; c < 3; ++c)
             cells->SetCell(r, c, TableCell{t, false, Color(), AttrNone, r > 0, c, Align::Left});
         }
         auto v = std::make_shared<Table>();
         v->SetDataSource(cells);
         // A fixed header row and selection add more drawing paths over the same cells.
         v->SetFixedRows(1);
         v->SetSelectable(true);
         return v;
       }},
      {"List",
       [](const std::string& t) {
         auto v = std::make_shared<List>();
         v->SetBorder(true);
         v->AddItem(t, t, U'1', {});
         // A second item with no secondary text and a zero shortcut.
         v->AddItem(t, "", 0, {});
         return v;
       }},
      {"Form",
       [](const std::string& t) {
         auto v = std::make_shared<Form>();
         v->SetBorder(true);
         v->AddDropDown(t, {t, "b"}, 0);
         v->AddInputField(t, t, 10);
         v->AddButton(t, {});
         v->SetHasFocus(true);
         v->HandleKey(KeyCode::Enter);  // open the option list
         return v;
       }},
      {"FlexInPages",
       [](const std::string& t) {
         auto text = std::make_shared<TextView>();
         text->SetText(t);
         auto flex = std::make_shared<Flex>();
         flex->AddItem(text, 1, 0, true);
         // The same view appears twice in the Flex, and the page name is the hostile text too.
         flex->AddItem(text, 0, 1, false);
         auto pages = std::make_shared<Pages>();
         pages->AddPage(t, flex, true);
         return pages;
       }},
  };
}

// Asserts on each cell that its character is not a C0 control, DEL or a C1 control, and that
// widths pair up: 0 only right after a 2, 2 only before a 0 inside the row, 1 otherwise.
void ExpectSound(const Canvas& c, const std::string& what) {
  for (int y = 0; y < c.Height(); ++y) {
    for (int x = 0; x < c.Width(); ++x) {
      const Cell& cell = c.At(x, y);
      char32_t ch = cell.ch;
      // Rejects code points below 0x20 and from 0x7f through 0x9f.
      ASSERT_FALSE(ch < 0x20 || (ch >= 0x7f && ch < 0xa0)) << what << " control character at " << x << "," << y;
      if (cell.width == 0) {
        ASSERT_TRUE(x > 0 && c.At(x - 1, y).width == 2) << what << " stray half at " << x << "," << y;
      } else if (cell.width == 2) {
        ASSERT_TRUE(x + 1 < c.Width() && c.At(x + 1, y).width == 0) << what << " cut wide character at " << x;
      } else {
        ASSERT_EQ(cell.width, 1) << what;
      }
    }
  }
}

TEST(HostileText, EveryWidgetDrawsOnlyPrintableWholeCharactersAtEverySize) {
  // Sizes include 0 by 0 and 1 by 1, where nothing or almost nothing fits.
  const std::vector<std::pair<int, int>> sizes = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {7, 3}, {40, 10}, {120, 30}};
  for (const auto& [name, make] : Factories()) {
    auto widget = make(kHostile);
    for (auto [w, h] : sizes) {
      // The same widget is drawn again at each size.
      Canvas c = test::render(*widget, w, h);
      ExpectSound(c, std::string(name) + " at " + std::to_string(w) + "x" + std::to_string(h));
    }
    // ASSERT in ExpectSound only leaves that helper, so the loop stops here once one has failed
    // rather than reporting every later widget.
    if (HasFatalFailure()) return;
  }
}

TEST(HostileText, EscapedTextShowsExactlyAsWritten) {
  auto v = std::make_shared<TextView>();
  v->SetMarkup(true);
  // Escape turns the tags inside the text into plain characters, while the yellow tag outside
  // still applies.
  v->SetText("[yellow]" + Escape("[red]User[::b]") + "[white]");
  Canvas c = test::render(*v, 30, 1);
  EXPECT_EQ(test::row(c, 0), "[red]User[::b]");
  EXPECT_EQ(c.At(0, 0).style.fg, colors::kYellow);
}

}  // namespace
}  // namespace vexlon::ui
