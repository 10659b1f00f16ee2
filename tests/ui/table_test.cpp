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

TableCell Header(std::string text, int expansion = 1) {
  TableCell c;
  c.text = std::move(text);
  c.color = colors::kYellow;
  c.attrs = AttrBold;
  c.selectable = false;
  c.expansion = expansion;
  return c;
}

TableCell Cell(std::string text, int expansion = 0) {
  TableCell c;
  c.text = std::move(text);
  c.expansion = expansion;
  return c;
}

// A fixed label that colours itself.
TableCell Label(std::string text) {
  TableCell c = Cell(std::move(text));
  c.markup = true;
  return c;
}

// A table with a yellow header row and `rows` numbered data rows.
class TableTest : public ::testing::Test {
 protected:
  void Fill(int rows) {
    cells_->Clear();
    cells_->SetCell(0, 0, Header("NO", 0));
    cells_->SetCell(0, 1, Header("NAME"));
    for (int r = 1; r <= rows; ++r) {
      cells_->SetCell(r, 0, Cell(std::to_string(r)));
      cells_->SetCell(r, 1, Cell("row" + std::to_string(r), 1));
    }
  }
  void SetUp() override {
    table_->SetDataSource(cells_);
    table_->SetFixedRows(1);
    table_->SetSelectable(true);
    table_->SetSelectionChangedFunc([this](int r, int c) { changes_.emplace_back(r, c); });
    Fill(100);
  }

  std::shared_ptr<TableCells> cells_ = std::make_shared<TableCells>();
  std::shared_ptr<Table> table_ = std::make_shared<Table>();
  std::vector<std::pair<int, int>> changes_;
};

TEST_F(TableTest, SelectionRestsOnTheFirstDataRowDrawnBlackOnAqua) {
  Canvas c = render(*table_, 20, 5);
  EXPECT_EQ(row(c, 0), "NO NAME");
  EXPECT_EQ(row(c, 1), "1  row1");
  EXPECT_EQ(table_->SelectedRow(), 1);
  // Where the highlight rests is what is selected, so it is reported like any
  // other change: a handler showing the selection shows what is highlighted.
  EXPECT_EQ(changes_, (std::vector<std::pair<int, int>>{{1, 0}}));
  render(*table_, 20, 5);
  EXPECT_EQ(changes_.size(), 1u) << "once";
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(c.At(x, 1).style.fg, colors::kBlack) << x;
    EXPECT_EQ(c.At(x, 1).style.bg, colors::kAqua) << x;
    EXPECT_NE(c.At(x, 2).style.bg, colors::kAqua) << x;
  }
  EXPECT_EQ(c.At(0, 0).style, (Style{colors::kYellow, Color(), AttrBold}));
}

TEST_F(TableTest, SelectedRowOverridesCellColoursButKeepsBold) {
  cells_->SetCell(1, 1, Label("[red]Reject"));
  cells_->SetCell(1, 0, TableCell{"x", false, colors::kGreen, AttrBold, true, 0, Align::Left});
  Canvas c = render(*table_, 20, 5);
  int x = column_of(c, 1, "Reject");
  EXPECT_EQ(c.At(x, 1).style, (Style{colors::kBlack, colors::kAqua, AttrNone}));
  EXPECT_EQ(c.At(0, 1).style, (Style{colors::kBlack, colors::kAqua, AttrBold}));
  table_->Select(2);
  c = render(*table_, 20, 5);
  EXPECT_EQ(c.At(x, 1).style.fg, colors::kRed) << "unselected, the tag's colour shows";
  EXPECT_EQ(c.At(0, 1).style, (Style{colors::kGreen, Color(), AttrBold}));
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
      {{KeyCode::Enter, KeyCode::Left, Key::Character('j')}, 1, {}},
  };
  for (const auto& c : cases) {
    table_->Select(1);
    render(*table_, 20, 5);
    changes_.clear();
    for (const Key& k : c.keys) table_->HandleKey(k);
    render(*table_, 20, 5);
    EXPECT_EQ(table_->SelectedRow(), c.selected) << c.keys.front().Name();
    std::vector<int> reported;
    for (auto [r, col] : changes_) reported.push_back(r);
    EXPECT_EQ(reported, c.reported) << c.keys.front().Name();
  }
}

TEST_F(TableTest, HeaderStaysInViewAndSelectionIsScrolledTo) {
  render(*table_, 20, 5);
  table_->HandleKey(KeyCode::End);
  Canvas c = render(*table_, 20, 5);
  EXPECT_EQ(row(c, 0), "NO  NAME");
  EXPECT_EQ(row(c, 1), "97  row97");
  EXPECT_EQ(row(c, 4), "100 row100");
  EXPECT_EQ(table_->RowOffset(), 97);
  table_->Select(50);
  c = render(*table_, 20, 5);
  EXPECT_EQ(row(c, 1), "50 row50") << "a selection above the view scrolls up to it";
  EXPECT_EQ(c.At(0, 1).style.bg, colors::kAqua);
}

TEST_F(TableTest, EnterReportsTheSelectedRow) {
  std::vector<int> chosen;
  table_->SetSelectedFunc([&](int r, int) { chosen.push_back(r); });
  render(*table_, 20, 5);
  table_->HandleKey(KeyCode::Down);
  table_->HandleKey(KeyCode::Enter);
  EXPECT_EQ(chosen, std::vector<int>{2});
}

TEST_F(TableTest, NewRowsNeitherScrollNorMoveTheSelection) {
  table_->Select(3);
  render(*table_, 20, 5);
  Fill(200);
  Canvas c = render(*table_, 20, 5);
  EXPECT_EQ(table_->SelectedRow(), 3);
  EXPECT_EQ(row(c, 1), "1  row1");
  EXPECT_EQ(c.At(0, 3).style.bg, colors::kAqua);
}

// A click selects the row drawn under it; the header takes none; the wheel
// scrolls three rows a notch, within the rows there are, leaving the
// selection where it was.
TEST_F(TableTest, ClicksSelectAndTheWheelScrolls) {
  render(*table_, 20, 5);  // the header and rows 1 to 4
  EXPECT_TRUE(table_->HandleMouse({Mouse::Button::Left, 3, 3}));
  EXPECT_EQ(table_->SelectedRow(), 3);
  EXPECT_FALSE(table_->HandleMouse({Mouse::Button::Left, 3, 0}));
  EXPECT_EQ(table_->SelectedRow(), 3);
  EXPECT_TRUE(table_->HandleMouse({Mouse::Button::WheelDown, 3, 2}));
  Canvas c = render(*table_, 20, 5);
  EXPECT_EQ(row(c, 1), "4  row4");
  EXPECT_EQ(table_->SelectedRow(), 3) << "scrolled out of view, still selected";
  EXPECT_TRUE(table_->HandleMouse({Mouse::Button::Left, 3, 4}));
  EXPECT_EQ(table_->SelectedRow(), 7);
  for (int i = 0; i < 50; ++i) table_->HandleMouse({Mouse::Button::WheelDown, 3, 2});
  c = render(*table_, 20, 5);
  EXPECT_EQ(row(c, 4), "100 row100") << "no further than the last row";
  for (int i = 0; i < 50; ++i) table_->HandleMouse({Mouse::Button::WheelUp, 3, 2});
  c = render(*table_, 20, 5);
  EXPECT_EQ(row(c, 1), "1  row1");
}

TEST_F(TableTest, ShrinkingKeepsTheSelectionOnAnExistingRow) {
  table_->Select(80);
  render(*table_, 20, 5);
  Fill(10);
  Canvas c = render(*table_, 20, 5);
  EXPECT_EQ(table_->SelectedRow(), 10);
  EXPECT_EQ(row(c, 4), "10 row10");
  Fill(0);
  c = render(*table_, 20, 5);
  EXPECT_EQ(row(c, 1), "");
  EXPECT_NE(c.At(0, 0).style.bg, colors::kAqua) << "the header is never highlighted";
}

TEST_F(TableTest, ScrollToEndAndOffset) {
  table_->ScrollToEnd();
  EXPECT_EQ(row(render(*table_, 20, 5), 4), "100 row100");
  table_->SetRowOffset(10);
  EXPECT_EQ(row(render(*table_, 20, 5), 1), "10 row10");
  table_->ScrollToBeginning();
  EXPECT_EQ(row(render(*table_, 20, 5), 1), "1  row1");
}

TEST_F(TableTest, WithoutRowSelectionKeysScroll) {
  table_->SetSelectable(false);
  Canvas c = render(*table_, 20, 5);
  EXPECT_NE(c.At(0, 1).style.bg, colors::kAqua);
  table_->HandleKey(KeyCode::PageDown);
  EXPECT_EQ(row(render(*table_, 20, 5), 1), "5  row5");
  table_->HandleKey(KeyCode::Up);
  EXPECT_EQ(row(render(*table_, 20, 5), 1), "4  row4");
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
      {"NoWeights", {Cell("abcd"), Cell("abcdef"), Cell("abc")}, 40, {4, 6, 3}},
      {"OneToTwo", {Cell("abcd"), Cell("abcdef", 1), Cell("abc", 2)}, 40, {4, 14, 20}},
      {"EqualWeightsRemainderToLast", {Cell("a", 1), Cell("b", 1), Cell("c", 1)}, 12, {3, 3, 4}},
      {"MarkupNotCounted", {Label("[yellow]ab[white]"), Cell("宽字")}, 10, {2, 4}},
      {"TooNarrowKeepsWidths", {Cell("abcdef", 1), Cell("abcdef", 1)}, 8, {6, 6}},
  };
  for (const auto& c : cases) {
    auto cells = std::make_shared<TableCells>();
    for (size_t i = 0; i < c.cells.size(); ++i) cells->SetCell(0, static_cast<int>(i), c.cells[i]);
    Table t;
    t.SetDataSource(cells);
    render(t, c.width, 3);
    EXPECT_EQ(t.ColumnWidths(), c.widths) << c.name;
  }
}

TEST_F(TableTest, ColumnsPlacedByWidthsAndAlignment) {
  cells_->Clear();
  cells_->SetCell(0, 0, Header("LEFT", 0));
  cells_->SetCell(0, 1, Header("RIGHT", 1));
  TableCell right = Cell("r");
  right.align = Align::Right;
  TableCell centre = Cell("c", 0);
  centre.align = Align::Center;
  cells_->SetCell(1, 0, centre);
  cells_->SetCell(1, 1, right);
  Canvas c = render(*table_, 20, 3);
  EXPECT_EQ(table_->ColumnWidths(), (std::vector<int>{4, 15}));
  EXPECT_EQ(column_of(c, 0, "RIGHT"), 5);
  EXPECT_EQ(column_of(c, 1, "c"), 1);
  EXPECT_EQ(column_of(c, 1, "r"), 19);
}

TEST_F(TableTest, WidthsComeFromRowsInViewOnly) {
  cells_->SetCell(50, 1, Cell("a-much-longer-name"));
  render(*table_, 40, 5);
  EXPECT_EQ(table_->ColumnWidths()[1], 40 - 2 - 1) << "only weights widen it while row 50 is out of view";
  table_->SetSelectable(false);
  table_->SetRowOffset(50);
  Canvas c = render(*table_, 12, 5);
  EXPECT_EQ(table_->ColumnWidths()[1], 18);
  EXPECT_EQ(row(c, 1), "50 a-much-lo") << "cut at the edge";
}

// A million rows: only the rows in view are ever asked for.
class CountingRows : public TableDataSource {
 public:
  int RowCount() const override { return 1'000'001; }
  int ColumnCount() const override { return 3; }
  bool GetCell(int row, int column, TableCell& cell) const override {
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
  t.SetDataSource(source);
  t.SetFixedRows(1);
  t.SetSelectable(true);
  for (Key k : {Key(KeyCode::Home), Key(KeyCode::End), Key(KeyCode::PageUp)}) {
    render(t, 40, 21);
    t.HandleKey(k);
    source->calls = 0;
    source->asked.clear();
    Canvas c = render(t, 40, 21);
    EXPECT_EQ(t.RowsDrawn().size(), 21u);
    // Each row in view once for its width, once more to know the selected row is selectable.
    EXPECT_LE(source->calls, 21 * 3 + 3) << k.Name();
    for (int r : source->asked) {
      bool in_view = r == 0 || (r >= t.RowOffset() && r < t.RowOffset() + 20);
      EXPECT_TRUE(in_view) << "row " << r << " read while out of view";
    }
    EXPECT_EQ(row(c, 0).substr(0, 3), "0:0");
  }
  EXPECT_EQ(t.SelectedRow(), 999'980);
}

// A live source as the interface has one: rows that another thread may add to
// at any moment, read under a lock that the draw takes once.
class LockedRows : public TableDataSource {
 public:
  void BeginDraw() const override {
    ++begins;
    in_draw = true;
    frozen = rows;
  }
  void EndDraw() const override {
    ++ends;
    in_draw = false;
  }
  int RowCount() const override { return in_draw ? frozen : rows; }
  int ColumnCount() const override { return 1; }
  bool GetCell(int row, int, TableCell& cell) const override {
    if (!in_draw) ++reads_outside_draw;
    if (row >= RowCount()) return false;
    cell = TableCell{};
    cell.text = row == 0 ? "HEAD" : "[red]row " + std::to_string(row);
    cell.selectable = row > 0;
    return true;
  }
  void GetRows(std::span<const int> wanted, std::span<TableCell> cells, std::span<char> present) const override {
    ++batches;
    // The row count a draw works with cannot change under it.
    rows += 5;
    TableDataSource::GetRows(wanted, cells, present);
  }
  mutable int rows = 4;
  mutable int frozen = 0;
  mutable bool in_draw = false;
  mutable int begins = 0, ends = 0, batches = 0, reads_outside_draw = 0;
};

TEST(TableLiveSource, OneBracketedBatchPerDrawAndPlainTextCells) {
  auto source = std::make_shared<LockedRows>();
  Table t;
  t.SetDataSource(source);
  t.SetFixedRows(1);
  t.SetSelectable(true);
  Canvas c = render(t, 20, 10);
  EXPECT_EQ(source->begins, 1);
  EXPECT_EQ(source->ends, 1);
  EXPECT_EQ(source->batches, 1);
  EXPECT_EQ(source->reads_outside_draw, 0);
  EXPECT_EQ(t.RowsDrawn().size(), 4u) << "rows added during the draw wait for the next one";
  EXPECT_EQ(row(c, 1), "[red]row 1") << "cell text is shown as written unless it asks for markup";
  c = render(t, 20, 10);
  EXPECT_EQ(t.RowsDrawn().size(), 9u);
  EXPECT_EQ(source->begins, 2);
}

// Rows keyed by an id that stays with them, like a live list whose oldest rows
// are shed while the user looks at it.
class KeyedRows : public TableDataSource {
 public:
  std::vector<uint64_t> keys;  // row r > 0 shows keys[r - 1]
  int RowCount() const override { return static_cast<int>(keys.size()) + 1; }
  int ColumnCount() const override { return 1; }
  bool GetCell(int row, int, TableCell& cell) const override {
    if (row < 0 || row >= RowCount()) return false;
    cell = row == 0 ? Header("ID") : Cell("id" + std::to_string(keys[static_cast<size_t>(row - 1)]));
    return true;
  }
  bool Keyed() const override { return true; }
  bool RowKey(int row, uint64_t& key) const override {
    if (row <= 0 || row >= RowCount()) return false;
    key = keys[static_cast<size_t>(row - 1)];
    return true;
  }
  int RowOfKey(uint64_t key) const override {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) return static_cast<int>(i) + 1;
    }
    return -1;
  }
};

int HighlightedRow(const Canvas& c) {
  for (int y = 0; y < c.Height(); ++y) {
    if (c.At(0, y).style.bg == colors::kAqua) return y;
  }
  return -1;
}

TEST(TableKeyedRows, TheSelectionAndTheViewStayWithTheirRowsAndClearWhenTheRowLeaves) {
  auto source = std::make_shared<KeyedRows>();
  for (uint64_t k = 10; k < 30; ++k) source->keys.push_back(k);
  Table t;
  t.SetDataSource(source);
  t.SetFixedRows(1);
  t.SetSelectable(true);
  std::vector<std::pair<int, std::optional<uint64_t>>> changes;
  t.SetSelectionChangedFunc([&](int r, int) { changes.emplace_back(r, t.SelectedKey()); });
  render(t, 10, 5);
  t.HandleKey(KeyCode::Down);
  t.HandleKey(KeyCode::Down);
  t.HandleKey(KeyCode::Down);  // id13, on the view's last row
  Canvas c = render(t, 10, 5);
  EXPECT_EQ(row(c, 1), "id10");
  EXPECT_EQ(row(c, HighlightedRow(c)), "id13");
  changes.clear();

  // Two rows shed from the top: the view and the highlight keep their rows,
  // and a row that only moved is no change.
  source->keys.erase(source->keys.begin(), source->keys.begin() + 2);
  c = render(t, 10, 5);
  EXPECT_EQ(t.SelectedKey(), std::optional<uint64_t>(13));
  EXPECT_EQ(row(c, HighlightedRow(c)), "id13");
  EXPECT_EQ(row(c, 1), "id12") << "the view's first row is the first left of those it showed";
  EXPECT_TRUE(changes.empty());

  // The selected row itself leaves: nothing is selected, and that is reported.
  source->keys.erase(source->keys.begin(), source->keys.begin() + 2);
  c = render(t, 10, 5);
  EXPECT_EQ(HighlightedRow(c), -1);
  EXPECT_EQ(t.SelectedRow(), -1);
  EXPECT_EQ(changes, (std::vector<std::pair<int, std::optional<uint64_t>>>{{-1, std::nullopt}}));
  // A movement picks the top row in view; a cleared selection stays cleared
  // while rows come and go.
  source->keys.push_back(99);
  render(t, 10, 5);
  EXPECT_EQ(changes.size(), 1u);
  t.HandleKey(KeyCode::Down);
  c = render(t, 10, 5);
  EXPECT_EQ(row(c, HighlightedRow(c)), "id14");
  EXPECT_EQ(changes.back(), (std::pair<int, std::optional<uint64_t>>{1, 14}));

  t.ClearSelection();
  EXPECT_EQ(changes.back(), (std::pair<int, std::optional<uint64_t>>{-1, std::nullopt}));
}

// A row chosen by its key is selected wherever it is, and scrolled into view;
// a key no row has changes nothing.
TEST(TableKeyedRows, SelectKeyFindsTheRowAndBringsItIntoView) {
  auto source = std::make_shared<KeyedRows>();
  for (uint64_t k = 10; k < 30; ++k) source->keys.push_back(k);
  Table t;
  t.SetDataSource(source);
  t.SetFixedRows(1);
  t.SetSelectable(true);
  std::vector<std::optional<uint64_t>> changes;
  t.SetSelectionChangedFunc([&](int, int) { changes.push_back(t.SelectedKey()); });
  render(t, 10, 5);
  changes.clear();
  EXPECT_TRUE(t.SelectKey(25));
  Canvas c = render(t, 10, 5);
  EXPECT_EQ(row(c, HighlightedRow(c)), "id25");
  EXPECT_EQ(changes, (std::vector<std::optional<uint64_t>>{25}));
  EXPECT_FALSE(t.SelectKey(99));
  EXPECT_EQ(t.SelectedKey(), std::optional<uint64_t>(25));
  EXPECT_EQ(changes.size(), 1u);
  source->keys.erase(source->keys.begin(), source->keys.begin() + 3);
  EXPECT_FALSE(t.SelectKey(12)) << "shed";
  EXPECT_TRUE(t.SelectKey(14));
  c = render(t, 10, 5);
  EXPECT_EQ(row(c, HighlightedRow(c)), "id14") << "found where it moved when rows were shed above it";
}

// Tail mode: End makes the selection follow rows added at the bottom, with the
// view at the end; moving up stops it, and new rows then neither scroll nor
// move the selection, even once Down has reached the last row again.
TEST(TableKeyedRows, EndFollowsNewRowsUntilTheSelectionMovesAway) {
  auto source = std::make_shared<KeyedRows>();
  for (uint64_t k = 10; k < 30; ++k) source->keys.push_back(k);
  Table t;
  t.SetDataSource(source);
  t.SetFixedRows(1);
  t.SetSelectable(true);
  t.SetTailable(true);
  std::vector<bool> modes;
  t.SetTailChangedFunc([&](bool on) { modes.push_back(on); });
  render(t, 10, 5);
  EXPECT_FALSE(t.Tailing()) << "a table starts at the top, not following";

  struct Step {
    const char* what;
    Key key;            // pressed first (Insert: nothing)
    uint64_t arriving;  // a row added after the key (0: none)
    bool tailing;
    const char* highlighted;
    const char* last_line;
  };
  const Step steps[] = {
      {"End follows", KeyCode::End, 0, true, "id29", "id29"},
      {"a new row is selected and shown", KeyCode::Insert, 30, true, "id30", "id30"},
      {"and the next", KeyCode::Insert, 31, true, "id31", "id31"},
      {"Up leaves the end", KeyCode::Up, 0, false, "id30", "id31"},
      {"new rows stay below, unselected", KeyCode::Insert, 32, false, "id30", "id31"},
      {"Down", KeyCode::Down, 0, false, "id31", "id31"},
      {"Down onto the last row only selects it", KeyCode::Down, 33, false, "id32", "id32"},
      {"End follows again", KeyCode::End, 34, true, "id34", "id34"},
      {"Home stops it", KeyCode::Home, 35, false, "id10", "id13"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.key.code != KeyCode::Insert) t.HandleKey(step.key);
    if (step.arriving != 0) source->keys.push_back(step.arriving);
    Canvas c = render(t, 10, 5);
    EXPECT_EQ(t.Tailing(), step.tailing);
    ASSERT_GE(HighlightedRow(c), 0);
    EXPECT_EQ(row(c, HighlightedRow(c)), step.highlighted);
    EXPECT_EQ(row(c, 4), step.last_line);
  }
  EXPECT_EQ(modes, (std::vector<bool>{true, false, true, false}));

  // Choosing a row elsewhere stops following too; a table that does not allow
  // tail mode never starts it.
  t.HandleKey(KeyCode::End);
  EXPECT_TRUE(t.SelectKey(20));
  EXPECT_FALSE(t.Tailing());
  t.SetTailable(false);
  t.HandleKey(KeyCode::End);
  EXPECT_FALSE(t.Tailing());
}

}  // namespace
}  // namespace vexlon::ui
