#include "ui/table.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui_test_util.hpp"

namespace vexlon::ui {
namespace {

using test::column_of;
using test::render;
using test::row;

TableCell header(std::string text, int expansion = 1) {
  TableCell c;
  c.text = std::move(text);
  c.color = colors::yellow;
  c.attrs = AttrBold;
  c.selectable = false;
  c.expansion = expansion;
  return c;
}

TableCell cell(std::string text, int expansion = 0) {
  TableCell c;
  c.text = std::move(text);
  c.expansion = expansion;
  return c;
}

// A table with a yellow header row and `rows` numbered data rows.
class TableTest : public ::testing::Test {
 protected:
  void fill(int rows) {
    cells->clear();
    cells->set_cell(0, 0, header("NO", 0));
    cells->set_cell(0, 1, header("NAME"));
    for (int r = 1; r <= rows; ++r) {
      cells->set_cell(r, 0, cell(std::to_string(r)));
      cells->set_cell(r, 1, cell("row" + std::to_string(r), 1));
    }
  }
  void SetUp() override {
    table->set_data_source(cells);
    table->set_fixed_rows(1);
    table->set_selectable(true);
    table->set_selection_changed_func([this](int r, int c) { changes.emplace_back(r, c); });
    fill(100);
  }

  std::shared_ptr<TableCells> cells = std::make_shared<TableCells>();
  std::shared_ptr<Table> table = std::make_shared<Table>();
  std::vector<std::pair<int, int>> changes;
};

TEST_F(TableTest, SelectionRestsOnTheFirstDataRowDrawnBlackOnAqua) {
  Canvas c = render(*table, 20, 5);
  EXPECT_EQ(row(c, 0), "NO NAME");
  EXPECT_EQ(row(c, 1), "1  row1");
  EXPECT_EQ(table->selected_row(), 1);
  EXPECT_TRUE(changes.empty()) << "resting on a row is not a change";
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(c.at(x, 1).style.fg, colors::black) << x;
    EXPECT_EQ(c.at(x, 1).style.bg, colors::aqua) << x;
    EXPECT_NE(c.at(x, 2).style.bg, colors::aqua) << x;
  }
  EXPECT_EQ(c.at(0, 0).style, (Style{colors::yellow, Color(), AttrBold}));
}

TEST_F(TableTest, SelectedRowOverridesCellColoursButKeepsBold) {
  cells->set_cell(1, 1, cell("[red]Reject"));
  cells->set_cell(1, 0, TableCell{"x", colors::green, AttrBold, true, 0, Align::Left});
  Canvas c = render(*table, 20, 5);
  int x = column_of(c, 1, "Reject");
  EXPECT_EQ(c.at(x, 1).style, (Style{colors::black, colors::aqua, AttrNone}));
  EXPECT_EQ(c.at(0, 1).style, (Style{colors::black, colors::aqua, AttrBold}));
  table->select(2);
  c = render(*table, 20, 5);
  EXPECT_EQ(c.at(x, 1).style.fg, colors::red) << "unselected, the tag's colour shows";
  EXPECT_EQ(c.at(0, 1).style, (Style{colors::green, Color(), AttrBold}));
}

struct MoveCase {
  std::vector<Key> keys;
  int selected;
  std::vector<int> reported;
};

// The table shows the header and 4 data rows, so a page is 4 rows.
TEST_F(TableTest, KeysMoveTheSelectionAndReportEachChange) {
  const std::vector<MoveCase> cases = {
      {{KeyCode::Down, KeyCode::Down}, 3, {2, 3}},
      {{KeyCode::Up}, 1, {}},
      {{KeyCode::PageDown}, 5, {5}},
      {{KeyCode::PageDown, KeyCode::PageUp}, 1, {5, 1}},
      {{KeyCode::End}, 100, {100}},
      {{KeyCode::End, KeyCode::Down}, 100, {100}},
      {{KeyCode::End, KeyCode::Home}, 1, {100, 1}},
      {{KeyCode::Enter, KeyCode::Left, Key::character('j')}, 1, {}},
  };
  for (const auto& c : cases) {
    table->select(1);
    render(*table, 20, 5);
    changes.clear();
    for (const Key& k : c.keys) table->handle_key(k);
    render(*table, 20, 5);
    EXPECT_EQ(table->selected_row(), c.selected) << c.keys.front().name();
    std::vector<int> reported;
    for (auto [r, col] : changes) reported.push_back(r);
    EXPECT_EQ(reported, c.reported) << c.keys.front().name();
  }
}

TEST_F(TableTest, HeaderStaysInViewAndSelectionIsScrolledTo) {
  render(*table, 20, 5);
  table->handle_key(KeyCode::End);
  Canvas c = render(*table, 20, 5);
  EXPECT_EQ(row(c, 0), "NO  NAME");
  EXPECT_EQ(row(c, 1), "97  row97");
  EXPECT_EQ(row(c, 4), "100 row100");
  EXPECT_EQ(table->row_offset(), 97);
  table->select(50);
  c = render(*table, 20, 5);
  EXPECT_EQ(row(c, 1), "50 row50") << "a selection above the view scrolls up to it";
  EXPECT_EQ(c.at(0, 1).style.bg, colors::aqua);
}

TEST_F(TableTest, EnterReportsTheSelectedRow) {
  std::vector<int> chosen;
  table->set_selected_func([&](int r, int) { chosen.push_back(r); });
  render(*table, 20, 5);
  table->handle_key(KeyCode::Down);
  table->handle_key(KeyCode::Enter);
  EXPECT_EQ(chosen, std::vector<int>{2});
}

TEST_F(TableTest, NewRowsNeitherScrollNorMoveTheSelection) {
  table->select(3);
  render(*table, 20, 5);
  fill(200);
  Canvas c = render(*table, 20, 5);
  EXPECT_EQ(table->selected_row(), 3);
  EXPECT_EQ(row(c, 1), "1  row1");
  EXPECT_EQ(c.at(0, 3).style.bg, colors::aqua);
}

TEST_F(TableTest, ShrinkingKeepsTheSelectionOnAnExistingRow) {
  table->select(80);
  render(*table, 20, 5);
  fill(10);
  Canvas c = render(*table, 20, 5);
  EXPECT_EQ(table->selected_row(), 10);
  EXPECT_EQ(row(c, 4), "10 row10");
  fill(0);
  c = render(*table, 20, 5);
  EXPECT_EQ(row(c, 1), "");
  EXPECT_NE(c.at(0, 0).style.bg, colors::aqua) << "the header is never highlighted";
}

TEST_F(TableTest, ScrollToEndAndOffset) {
  table->scroll_to_end();
  EXPECT_EQ(row(render(*table, 20, 5), 4), "100 row100");
  table->set_row_offset(10);
  EXPECT_EQ(row(render(*table, 20, 5), 1), "10 row10");
  table->scroll_to_beginning();
  EXPECT_EQ(row(render(*table, 20, 5), 1), "1  row1");
}

TEST_F(TableTest, WithoutRowSelectionKeysScroll) {
  table->set_selectable(false);
  Canvas c = render(*table, 20, 5);
  EXPECT_NE(c.at(0, 1).style.bg, colors::aqua);
  table->handle_key(KeyCode::PageDown);
  EXPECT_EQ(row(render(*table, 20, 5), 1), "5  row5");
  table->handle_key(KeyCode::Up);
  EXPECT_EQ(row(render(*table, 20, 5), 1), "4  row4");
}

struct WidthCase {
  const char* name;
  std::vector<TableCell> cells;  // one row
  int width;
  std::vector<int> widths;
};

// Columns are as wide as their widest cell; the rest goes by weight, each
// share rounded down and the remainder passed on to the next weighted column.
TEST(TableWidths, WidestCellPlusLeftoverByWeight) {
  const std::vector<WidthCase> cases = {
      {"NoWeights", {cell("abcd"), cell("abcdef"), cell("abc")}, 40, {4, 6, 3}},
      {"OneToTwo", {cell("abcd"), cell("abcdef", 1), cell("abc", 2)}, 40, {4, 14, 20}},
      {"EqualWeightsRemainderToLast", {cell("a", 1), cell("b", 1), cell("c", 1)}, 12, {3, 3, 4}},
      {"MarkupNotCounted", {cell("[yellow]ab[white]"), cell("宽字")}, 10, {2, 4}},
      {"TooNarrowKeepsWidths", {cell("abcdef", 1), cell("abcdef", 1)}, 8, {6, 6}},
  };
  for (const auto& c : cases) {
    auto cells = std::make_shared<TableCells>();
    for (size_t i = 0; i < c.cells.size(); ++i) cells->set_cell(0, static_cast<int>(i), c.cells[i]);
    Table t;
    t.set_data_source(cells);
    render(t, c.width, 3);
    EXPECT_EQ(t.column_widths(), c.widths) << c.name;
  }
}

TEST_F(TableTest, ColumnsPlacedByWidthsAndAlignment) {
  cells->clear();
  cells->set_cell(0, 0, header("LEFT", 0));
  cells->set_cell(0, 1, header("RIGHT", 1));
  TableCell right = cell("r");
  right.align = Align::Right;
  TableCell centre = cell("c", 0);
  centre.align = Align::Center;
  cells->set_cell(1, 0, centre);
  cells->set_cell(1, 1, right);
  Canvas c = render(*table, 20, 3);
  EXPECT_EQ(table->column_widths(), (std::vector<int>{4, 15}));
  EXPECT_EQ(column_of(c, 0, "RIGHT"), 5);
  EXPECT_EQ(column_of(c, 1, "c"), 1);
  EXPECT_EQ(column_of(c, 1, "r"), 19);
}

TEST_F(TableTest, WidthsComeFromRowsInViewOnly) {
  cells->set_cell(50, 1, cell("a-much-longer-name"));
  render(*table, 40, 5);
  EXPECT_EQ(table->column_widths()[1], 40 - 2 - 1) << "only weights widen it while row 50 is out of view";
  table->set_selectable(false);
  table->set_row_offset(50);
  Canvas c = render(*table, 12, 5);
  EXPECT_EQ(table->column_widths()[1], 18);
  EXPECT_EQ(row(c, 1), "50 a-much-lo") << "cut at the edge";
}

// A million rows: only the rows in view are ever asked for.
class CountingRows : public TableDataSource {
 public:
  int row_count() const override { return 1'000'001; }
  int column_count() const override { return 3; }
  bool get_cell(int row, int column, TableCell& cell) const override {
    ++calls;
    asked.push_back(row);
    cell = TableCell{};
    cell.text = std::to_string(row) + ":" + std::to_string(column);
    cell.selectable = row > 0;
    return true;
  }
  mutable int calls = 0;
  mutable std::vector<int> asked;
};

TEST(TableVirtualRows, DrawsOnlyTheRowsInView) {
  auto source = std::make_shared<CountingRows>();
  Table t;
  t.set_data_source(source);
  t.set_fixed_rows(1);
  t.set_selectable(true);
  for (Key k : {Key(KeyCode::Home), Key(KeyCode::End), Key(KeyCode::PageUp)}) {
    render(t, 40, 21);
    t.handle_key(k);
    source->calls = 0;
    source->asked.clear();
    Canvas c = render(t, 40, 21);
    EXPECT_EQ(t.rows_drawn().size(), 21u);
    // Each row in view once for its width, once more to know the selected row is selectable.
    EXPECT_LE(source->calls, 21 * 3 + 3) << k.name();
    for (int r : source->asked) {
      bool in_view = r == 0 || (r >= t.row_offset() && r < t.row_offset() + 20);
      EXPECT_TRUE(in_view) << "row " << r << " read while out of view";
    }
    EXPECT_EQ(row(c, 0).substr(0, 3), "0:0");
  }
  EXPECT_EQ(t.selected_row(), 999'980);
}

}  // namespace
}  // namespace vexlon::ui
