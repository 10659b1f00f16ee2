// The widget layer's drawing costs: composing a full 200x60 interface into a
// canvas, copying it out through ncurses to a pseudo-terminal, and a table over
// up to a million rows (which must cost the same whatever the row count, since
// only the rows in view are read).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "ui/canvas.hpp"
#include "ui/flex.hpp"
#include "ui/input_field.hpp"
#include "ui/pages.hpp"
#include "ui/table.hpp"
#include "ui/terminal_screen.hpp"
#include "ui/text_view.hpp"

namespace ui = vexlon::ui;

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 60;

// Packet-table-like rows: a time, a coloured type, a user, a NAS, a port, a result.
class PacketRows : public ui::TableDataSource {
 public:
  explicit PacketRows(int rows) : rows_(rows) {}
  int row_count() const override { return rows_ + 1; }
  int column_count() const override { return 6; }
  bool get_cell(int row, int column, ui::TableCell& cell) const override {
    static const char* kHeaders[] = {"TIME", "TYPE", "USER", "NAS", "PORT", "RESULT"};
    cell = ui::TableCell{};
    if (row == 0) {
      cell.text = kHeaders[column];
      cell.color = ui::colors::yellow;
      cell.attrs = ui::AttrBold;
      cell.selectable = false;
      cell.expansion = column == 0 ? 0 : 1;
      return true;
    }
    cell.expansion = column == 2 ? 2 : column == 0 ? 0 : 1;
    switch (column) {
      case 0:
        cell.text = "14:03:07." + std::to_string(100 + row % 900);
        break;
      case 1:
        cell.text = row % 3 ? "[aqua]Auth-Req" : "[green]Auth-Accept";
        break;
      case 2:
        cell.text = "user" + std::to_string(row) + "@example.net";
        break;
      case 3:
        cell.text = "10.0." + std::to_string(row % 256) + ".1";
        break;
      case 4:
        cell.text = std::to_string(row % 4096);
        break;
      default:
        cell.text = row % 3 ? "" : "[green]Accept";
        break;
    }
    return true;
  }

 private:
  int rows_;
};

std::string detail_text() {
  std::string text =
      "[yellow]Access-Request[white] — [::b]14:03:07.250[::-]\n[gray]10.0.0.1:1645 → 10.0.0.2:1812[white]\n\n";
  for (int i = 0; i < 30; ++i) {
    text += "  [aqua]Attribute-Name-" + std::to_string(i) + "                [white] = value number " +
            std::to_string(i) + " with some text in it\n";
  }
  return text;
}

// The main page of the interface: filter input, status line, packet table over
// detail pane (3:2), footer.
std::shared_ptr<ui::Pages> main_page(int rows) {
  auto input = std::make_shared<ui::InputField>();
  input->set_label(" Filter: ");
  input->set_field_background_color(ui::Color::rgb(0x2f4f4f));
  input->set_text("packet.type == Access-Request AND User-Name contains \"user\"");
  auto status = std::make_shared<ui::TextView>();
  status->set_markup(true);
  status->set_background_color(ui::Color::rgb(0x00008b));
  status->set_text(
      " [white]Source: [aqua]udp:1813[white]  │  Captured: [yellow]1000000[white]  │  Matched: [green]1000000[white]");
  auto table = std::make_shared<ui::Table>();
  table->set_data_source(std::make_shared<PacketRows>(rows));
  table->set_fixed_rows(1);
  table->set_selectable(true);
  auto detail = std::make_shared<ui::TextView>();
  detail->set_markup(true);
  detail->set_border(true);
  detail->set_border_color(ui::colors::gray);
  detail->set_title(" Packet Detail: Access-Request (14:03:07.250) ");
  detail->set_text(detail_text());
  auto footer = std::make_shared<ui::TextView>();
  footer->set_markup(true);
  footer->set_background_color(ui::Color::rgb(0x00008b));
  footer->set_text(
      " [yellow]F1[white] Help │ [yellow]F2[white] Filter │ [yellow]F3[white] Sessions │ [yellow]F10[white] Quit");
  auto content = std::make_shared<ui::Flex>();
  content->add_item(table, 0, 3, true);
  content->add_item(detail, 0, 2, false);
  auto layout = std::make_shared<ui::Flex>();
  layout->add_item(input, 1, 0, false);
  layout->add_item(status, 1, 0, false);
  layout->add_item(content, 0, 1, true);
  layout->add_item(footer, 1, 0, false);
  auto pages = std::make_shared<ui::Pages>();
  pages->add_page("main", layout, true);
  return pages;
}

void compose(ui::Widget& root, ui::Canvas& canvas) {
  canvas.clear();
  root.draw(ui::Region(canvas, ui::Rect{0, 0, canvas.width(), canvas.height()}));
}

void BM_ComposeFullScreen(benchmark::State& state) {
  auto root = main_page(1'000'000);
  ui::Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    compose(*root, canvas);
    benchmark::DoNotOptimize(canvas.at(0, 0));
  }
}
BENCHMARK(BM_ComposeFullScreen)->Unit(benchmark::kMicrosecond);

// A pseudo-terminal of 200x60 whose output is read and thrown away, as a
// terminal emulator would consume it.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    device_ = ::ptsname(master_);
    struct winsize ws {};
    ws.ws_row = kHeight;
    ws.ws_col = kWidth;
    int slave = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
    ::ioctl(slave, TIOCSWINSZ, &ws);
    ::close(slave);
    reader_ = std::thread([this] {
      char buf[65536];
      while (!done_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::read(master_, buf, sizeof buf) > 0) bytes_ += 1;
      }
    });
  }
  ~PseudoTerminal() {
    done_ = true;
    reader_.join();
    ::close(master_);
  }
  const std::string& device() const { return device_; }

 private:
  int master_ = -1;
  std::string device_;
  std::atomic<bool> done_{false};
  std::atomic<long> bytes_{0};
  std::thread reader_;
};

// Compose and copy out, every cell rewritten: the cost of a full repaint.
void BM_FullRedrawToTerminal(benchmark::State& state) {
  PseudoTerminal pty;
  ::setenv("TERM", "xterm-256color", 1);
  ui::TerminalScreen screen(pty.device());
  if (auto started = screen.start(); !started) {
    state.SkipWithError(started.error().message().c_str());
    return;
  }
  auto root = main_page(1'000'000);
  ui::Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    compose(*root, canvas);
    screen.show(canvas, true);
  }
  screen.stop();
}
BENCHMARK(BM_FullRedrawToTerminal)->Unit(benchmark::kMicrosecond);

// The usual redraw: one key moved the table's selection down a row.
void BM_IncrementalRedrawToTerminal(benchmark::State& state) {
  PseudoTerminal pty;
  ::setenv("TERM", "xterm-256color", 1);
  ui::TerminalScreen screen(pty.device());
  if (auto started = screen.start(); !started) {
    state.SkipWithError(started.error().message().c_str());
    return;
  }
  auto root = main_page(1'000'000);
  ui::Widget* table = nullptr;
  {
    std::vector<ui::Widget*> stack{root.get()};
    while (!stack.empty()) {
      ui::Widget* w = stack.back();
      stack.pop_back();
      if (dynamic_cast<ui::Table*>(w)) table = w;
      w->visible_children(stack);
    }
  }
  ui::Canvas canvas(kWidth, kHeight);
  compose(*root, canvas);
  screen.show(canvas, true);
  bool down = true;
  for (auto _ : state) {
    table->handle_key(down ? ui::KeyCode::Down : ui::KeyCode::Up);
    down = !down;
    compose(*root, canvas);
    screen.show(canvas, false);
  }
  screen.stop();
}
BENCHMARK(BM_IncrementalRedrawToTerminal)->Unit(benchmark::kMicrosecond);

// A full-screen table: the draw reads only the rows in view, so its cost does
// not grow with the number of rows behind it.
void BM_TableDraw(benchmark::State& state) {
  auto source = std::make_shared<PacketRows>(static_cast<int>(state.range(0)));
  ui::Table table;
  table.set_data_source(source);
  table.set_fixed_rows(1);
  table.set_selectable(true);
  table.select(static_cast<int>(state.range(0)) / 2);
  ui::Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    compose(table, canvas);
    benchmark::DoNotOptimize(canvas.at(0, 1));
  }
  state.counters["rows_drawn"] = static_cast<double>(table.rows_drawn().size());
}
BENCHMARK(BM_TableDraw)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
