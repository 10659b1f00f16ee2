// A small program on the widget layer, driven through a real terminal by the
// smoke test: a filter-like input, a status line, a table over a million
// virtual rows, a help page, and a thread feeding the loop through its queue.
// The status line reports the screen size, the last key and the input's text,
// so the test can read back what the terminal delivered.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "ui/application.hpp"
#include "ui/flex.hpp"
#include "ui/input_field.hpp"
#include "ui/markup.hpp"
#include "ui/pages.hpp"
#include "ui/table.hpp"
#include "ui/text_view.hpp"
#include "util/sleep.hpp"

namespace ui = vexlon::ui;

namespace {

constexpr int kRows = 1'000'000;

class NumberRows : public ui::TableDataSource {
 public:
  int RowCount() const override { return kRows + 1; }
  int ColumnCount() const override { return 3; }
  bool GetCell(int row, int column, ui::TableCell& cell) const override {
    cell = ui::TableCell{};
    if (row == 0) {
      static const char* k_headers[] = {"ROW", "SQUARE", "NOTE"};
      cell.text = k_headers[column];
      cell.color = ui::colors::kYellow;
      cell.attrs = ui::AttrBold;
      cell.selectable = false;
      cell.expansion = 1;
      return true;
    }
    long long n = row;
    switch (column) {
      case 0:
        cell.text = std::to_string(n);
        break;
      case 1:
        cell.text = std::to_string(n * n % 1000003);
        break;
      default:
        cell.text = n % 2 ? "[aqua]odd" : "[lime]even";
        cell.expansion = 2;
        break;
    }
    return true;
  }
};

// Draws what the test reads back; it asks the root for the screen's size, which
// the root learnt at the start of this draw.
class StatusLine : public ui::Widget {
 public:
  const ui::Widget* root = nullptr;  // not owned: the root owns this line
  std::string last_key = "none";
  std::string typed;
  int row = 0;
  int ticks = 0;

 protected:
  void DrawContent(ui::Region& inner) override {
    ui::Rect screen = root ? root->DrawnRect() : ui::Rect{};
    std::string text = "[yellow]size[white] " + std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                       " [yellow]key[white] " + ui::Escape(last_key) + " [yellow]text[white] " + ui::Escape(typed) +
                       " [yellow]row[white] " + std::to_string(row) + " [yellow]tick[white] " + std::to_string(ticks);
    inner.Print(0, 0, ui::ParseMarkup(text, BaseStyle()));
  }
};

}  // namespace

int main() {
  ui::Application app;

  auto input = std::make_shared<ui::InputField>();
  input->SetLabel(" Filter: ");
  input->SetLabelColor(ui::colors::kWhite);
  input->SetFieldBackgroundColor(ui::Color::Rgb(0x2f4f4f));
  input->SetFieldTextColor(ui::colors::kWhite);

  auto status = std::make_shared<StatusLine>();
  status->SetBackgroundColor(ui::Color::Rgb(0x00008b));
  status->SetTextColor(ui::colors::kWhite);

  auto table = std::make_shared<ui::Table>();
  table->SetDataSource(std::make_shared<NumberRows>());
  table->SetFixedRows(1);
  table->SetSelectable(true);
  table->SetSelectionChangedFunc([&](int row, int) { status->row = row; });

  auto footer = std::make_shared<ui::TextView>();
  footer->SetMarkup(true);
  footer->SetBackgroundColor(ui::Color::Rgb(0x00008b));
  footer->SetText(" [yellow]F1[white] Help │ [yellow]F10[white] Quit │ 宽字符 ok cafe\u0301 end");

  auto layout = std::make_shared<ui::Flex>();
  layout->AddItem(input, 1, 0, false);
  layout->AddItem(status, 1, 0, false);
  layout->AddItem(table, 0, 1, true);
  layout->AddItem(footer, 1, 0, false);

  auto help = std::make_shared<ui::TextView>();
  help->SetBorder(true);
  help->SetBorderColor(ui::colors::kAqua);
  help->SetTitle(" Help — demo ");
  help->SetMarkup(true);
  help->SetText("[yellow::b]Demo help[white::-]\n\nF1 returns to the table.\n");

  auto pages = std::make_shared<ui::Pages>();
  pages->AddPage("main", layout, true);
  pages->AddPage("help", help, false);
  status->root = pages.get();

  input->SetChangedFunc([&](const std::string& text) { status->typed = text; });
  input->SetDoneFunc([&](ui::Key) { app.SetFocus(table); });

  app.SetInputCapture([&](const ui::Key& key) {
    status->last_key = key.Name();
    if (key == ui::Key(ui::KeyCode::F10)) {
      app.Stop();
      return true;
    }
    if (key == ui::Key(ui::KeyCode::F1)) {
      pages->SwitchToPage(pages->FrontPage() == "help" ? "main" : "help");
      return true;
    }
    bool on_table = app.GetFocus() == table;
    if (on_table && key.Is(U'/')) {
      app.SetFocus(input);
      return true;
    }
    if (on_table && key.Is(U'!')) std::abort();
    if (on_table && key.Is(U'L')) {
      // Something else writes to the terminal; the next draw must repaint it all.
      static const char kNoise[] = "\r\nNOISE FROM STANDARD ERROR\r\n";
      [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, kNoise, sizeof kNoise - 1);
      app.RequestFullRepaint();
      app.Draw();
      return true;
    }
    return false;
  });
  app.SetRoot(pages);

  std::jthread ticker([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      auto ticket = app.QueueUpdateDraw([&] { ++status->ticks; }, stop);
      if (!ticket.Wait(stop)) return;
      if (!vexlon::util::SleepFor(stop, std::chrono::milliseconds(200))) return;
    }
  });

  auto result = app.Run();
  ticker.request_stop();
  ticker.join();
  if (!result) {
    std::fprintf(stderr, "ui_demo: %s\n", result.error().Message().c_str());
    return 1;
  }
  std::printf("ui_demo: finished after %d ticks\n", status->ticks);
  return 0;
}
