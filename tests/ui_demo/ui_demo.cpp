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

namespace ui = vexlon::ui;

namespace {

constexpr int kRows = 1'000'000;

class NumberRows : public ui::TableDataSource {
 public:
  int row_count() const override { return kRows + 1; }
  int column_count() const override { return 3; }
  bool get_cell(int row, int column, ui::TableCell& cell) const override {
    cell = ui::TableCell{};
    if (row == 0) {
      static const char* kHeaders[] = {"ROW", "SQUARE", "NOTE"};
      cell.text = kHeaders[column];
      cell.color = ui::colors::yellow;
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
  void draw_content(ui::Region& inner) override {
    ui::Rect screen = root ? root->rect() : ui::Rect{};
    std::string text = "[yellow]size[white] " + std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                       " [yellow]key[white] " + ui::escape(last_key) + " [yellow]text[white] " + ui::escape(typed) +
                       " [yellow]row[white] " + std::to_string(row) + " [yellow]tick[white] " + std::to_string(ticks);
    inner.print(0, 0, ui::parse_markup(text, base_style()));
  }
};

}  // namespace

int main() {
  ui::Application app;

  auto input = std::make_shared<ui::InputField>();
  input->set_label(" Filter: ");
  input->set_label_color(ui::colors::white);
  input->set_field_background_color(ui::Color::rgb(0x2f4f4f));
  input->set_field_text_color(ui::colors::white);

  auto status = std::make_shared<StatusLine>();
  status->set_background_color(ui::Color::rgb(0x00008b));
  status->set_text_color(ui::colors::white);

  auto table = std::make_shared<ui::Table>();
  table->set_data_source(std::make_shared<NumberRows>());
  table->set_fixed_rows(1);
  table->set_selectable(true);
  table->set_selection_changed_func([&](int row, int) { status->row = row; });

  auto footer = std::make_shared<ui::TextView>();
  footer->set_markup(true);
  footer->set_background_color(ui::Color::rgb(0x00008b));
  footer->set_text(" [yellow]F1[white] Help │ [yellow]F10[white] Quit │ 宽字符 ok");

  auto layout = std::make_shared<ui::Flex>();
  layout->add_item(input, 1, 0, false);
  layout->add_item(status, 1, 0, false);
  layout->add_item(table, 0, 1, true);
  layout->add_item(footer, 1, 0, false);

  auto help = std::make_shared<ui::TextView>();
  help->set_border(true);
  help->set_border_color(ui::colors::aqua);
  help->set_title(" Help — demo ");
  help->set_markup(true);
  help->set_text("[yellow::b]Demo help[white::-]\n\nF1 returns to the table.\n");

  auto pages = std::make_shared<ui::Pages>();
  pages->add_page("main", layout, true);
  pages->add_page("help", help, false);
  status->root = pages.get();

  input->set_changed_func([&](const std::string& text) { status->typed = text; });
  input->set_done_func([&](ui::Key) { app.set_focus(table); });

  app.set_input_capture([&](const ui::Key& key) {
    status->last_key = key.name();
    if (key == ui::Key(ui::KeyCode::F10)) {
      app.stop();
      return true;
    }
    if (key == ui::Key(ui::KeyCode::F1)) {
      pages->switch_to_page(pages->front_page() == "help" ? "main" : "help");
      return true;
    }
    bool on_table = app.get_focus() == table;
    if (on_table && key.is(U'/')) {
      app.set_focus(input);
      return true;
    }
    if (on_table && key.is(U'!')) std::abort();
    if (on_table && key.is(U'L')) {
      // Something else writes to the terminal; the next draw must repaint it all.
      static const char kNoise[] = "\r\nNOISE FROM STANDARD ERROR\r\n";
      [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, kNoise, sizeof kNoise - 1);
      app.request_full_repaint();
      app.draw();
      return true;
    }
    return false;
  });
  app.set_root(pages);

  std::jthread ticker([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      auto ticket = app.queue_update_draw([&] { ++status->ticks; }, stop);
      if (!ticket.wait(stop)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });

  auto result = app.run();
  ticker.request_stop();
  ticker.join();
  if (!result) {
    std::fprintf(stderr, "ui_demo: %s\n", result.error().message().c_str());
    return 1;
  }
  std::printf("ui_demo: finished after %d ticks\n", status->ticks);
  return 0;
}
