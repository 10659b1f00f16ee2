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
  int RowCount() const override { return rows_ + 1; }
  int ColumnCount() const override { return 6; }
  bool GetCell(int row, int column, ui::TableCell& cell) const override {
    static const char* k_headers[] = {"TIME", "TYPE", "USER", "NAS", "PORT", "RESULT"};
    cell = ui::TableCell{};
    if (row == 0) {
      cell.text = k_headers[column];
      cell.color = ui::colors::kYellow;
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

std::string DetailText() {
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
std::shared_ptr<ui::Pages> MainPage(int rows) {
  auto input = std::make_shared<ui::InputField>();
  input->SetLabel(" Filter: ");
  input->SetFieldBackgroundColor(ui::Color::Rgb(0x2f4f4f));
  input->SetText("packet.type == Access-Request AND User-Name contains \"user\"");
  auto status = std::make_shared<ui::TextView>();
  status->SetMarkup(true);
  status->SetBackgroundColor(ui::Color::Rgb(0x00008b));
  status->SetText(
      " [white]Source: [aqua]udp:1813[white]  │  Captured: [yellow]1000000[white]  │  Matched: [green]1000000[white]");
  auto table = std::make_shared<ui::Table>();
  table->SetDataSource(std::make_shared<PacketRows>(rows));
  table->SetFixedRows(1);
  table->SetSelectable(true);
  auto detail = std::make_shared<ui::TextView>();
  detail->SetMarkup(true);
  detail->SetBorder(true);
  detail->SetBorderColor(ui::colors::kGray);
  detail->SetTitle(" Packet Detail: Access-Request (14:03:07.250) ");
  detail->SetText(DetailText());
  auto footer = std::make_shared<ui::TextView>();
  footer->SetMarkup(true);
  footer->SetBackgroundColor(ui::Color::Rgb(0x00008b));
  footer->SetText(
      " [yellow]F1[white] Help │ [yellow]F2[white] Filter │ [yellow]F3[white] Sessions │ [yellow]F10[white] Quit");
  auto content = std::make_shared<ui::Flex>();
  content->AddItem(table, 0, 3, true);
  content->AddItem(detail, 0, 2, false);
  auto layout = std::make_shared<ui::Flex>();
  layout->AddItem(input, 1, 0, false);
  layout->AddItem(status, 1, 0, false);
  layout->AddItem(content, 0, 1, true);
  layout->AddItem(footer, 1, 0, false);
  auto pages = std::make_shared<ui::Pages>();
  pages->AddPage("main", layout, true);
  return pages;
}

void Compose(ui::Widget& root, ui::Canvas& canvas) {
  canvas.Clear();
  root.Draw(ui::Region(canvas, ui::Rect{0, 0, canvas.Width(), canvas.Height()}));
}

void BmComposeFullScreen(benchmark::State& state) {
  auto root = MainPage(1'000'000);
  ui::Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    Compose(*root, canvas);
    benchmark::DoNotOptimize(canvas.At(0, 0));
  }
}
BENCHMARK(BmComposeFullScreen)->Unit(benchmark::kMicrosecond);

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
  const std::string& Device() const { return device_; }

 private:
  int master_ = -1;
  std::string device_;
  std::atomic<bool> done_{false};
  std::atomic<long> bytes_{0};
  std::thread reader_;
};

// Compose and copy out, every cell rewritten: the cost of a full repaint.
void BmFullRedrawToTerminal(benchmark::State& state) {
  PseudoTerminal pty;
  ::setenv("TERM", "xterm-256color", 1);
  ui::TerminalScreen screen(pty.Device());
  if (auto started = screen.Start(); !started) {
    state.SkipWithError(started.error().Message().c_str());
    return;
  }
  auto root = MainPage(1'000'000);
  ui::Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    Compose(*root, canvas);
    screen.Show(canvas, true);
  }
  screen.Stop();
}
BENCHMARK(BmFullRedrawToTerminal)->Unit(benchmark::kMicrosecond);

// The usual redraw: one key moved the table's selection down a row.
void BmIncrementalRedrawToTerminal(benchmark::State& state) {
  PseudoTerminal pty;
  ::setenv("TERM", "xterm-256color", 1);
  ui::TerminalScreen screen(pty.Device());
  if (auto started = screen.Start(); !started) {
    state.SkipWithError(started.error().Message().c_str());
    return;
  }
  auto root = MainPage(1'000'000);
  ui::Widget* table = nullptr;
  {
    std::vector<ui::Widget*> stack{root.get()};
    while (!stack.empty()) {
      ui::Widget* w = stack.back();
      stack.pop_back();
      if (dynamic_cast<ui::Table*>(w)) table = w;
      w->VisibleChildren(stack);
    }
  }
  ui::Canvas canvas(kWidth, kHeight);
  Compose(*root, canvas);
  screen.Show(canvas, true);
  bool down = true;
  for (auto _ : state) {
    table->HandleKey(down ? ui::KeyCode::Down : ui::KeyCode::Up);
    down = !down;
    Compose(*root, canvas);
    screen.Show(canvas, false);
  }
  screen.Stop();
}
BENCHMARK(BmIncrementalRedrawToTerminal)->Unit(benchmark::kMicrosecond);

// A full-screen table: the draw reads only the rows in view, so its cost does
// not grow with the number of rows behind it.
void BmTableDraw(benchmark::State& state) {
  auto source = std::make_shared<PacketRows>(static_cast<int>(state.range(0)));
  ui::Table table;
  table.SetDataSource(source);
  table.SetFixedRows(1);
  table.SetSelectable(true);
  table.Select(static_cast<int>(state.range(0)) / 2);
  ui::Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    Compose(table, canvas);
    benchmark::DoNotOptimize(canvas.At(0, 1));
  }
  state.counters["rows_drawn"] = static_cast<double>(table.RowsDrawn().size());
}
BENCHMARK(BmTableDraw)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
