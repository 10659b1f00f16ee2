#pragma once
// The real screen: the controlling terminal driven through ncursesw. Owns taking
// the terminal over (raw keys, no echo, alternate screen, 25 ms Escape delay),
// reading keys under xterm, tmux and screen alike, following size changes
// (SIGWINCH), copying canvases out with wide characters and the best colours the
// terminal has, and giving the terminal back on every way out.
#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "ui/screen.hpp"
#include "ui/wake_pipe.hpp"
#include "util/unique_fd.hpp"
#include "util/unique_file.hpp"

// ncurses' SCREEN, kept out of this header so its macros stay out of widget code.
struct screen;

namespace vexlon::ui {

// What the user chose of the terminal's abilities.
struct TerminalOptions {
  // Colours at all: without them nothing is written in colour (the NO_COLOR
  // convention), and what colour set apart (a selected row, the status line)
  // is drawn in reverse video instead.
  bool colour = true;
  // Mouse reports (clicks and the wheel, in the SGR encoding xterm, tmux and
  // screen share). Off leaves the terminal's own selection and scrolling.
  bool mouse = false;
};

class TerminalScreen : public Screen {
 public:
  // device is the terminal to take over: the controlling terminal unless told
  // otherwise (a pseudo-terminal in benchmarks).
  explicit TerminalScreen(std::string device = "/dev/tty", TerminalOptions options = {})
      : device_(std::move(device)), options_(options) {}
  ~TerminalScreen() override;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  util::Status Start() override;
  void Stop() override;
  Size GetSize() const override;
  std::vector<int> EventFds() const override;
  util::Status ReadEvents(std::vector<ScreenEvent>& out) override;
  void Show(const Canvas& canvas, bool full_repaint) override;

 private:
  void ReadKeys(std::vector<ScreenEvent>& out);
  // The rest of an SGR mouse report whose "ESC [ <" ncurses has read.
  std::optional<Mouse> ReadMouseReport();
  int CursesColor(Color c) const;
  int ColorPair(Color fg, Color bg);

  // Ends ncurses' use of the terminal and frees its screen.
  struct ScreenCloser {
    void operator()(::screen* s) const;
  };

  std::string device_;
  TerminalOptions options_;
  bool started_ = false;
  // The terminal, and the streams ncurses reads and writes, each over a
  // descriptor of its own. Declared in the order they are opened: destroyed
  // the other way round, ncurses lets go before the streams close.
  util::UniqueFd tty_;
  util::UniqueFile in_;
  util::UniqueFile out_;
  std::unique_ptr<::screen, ScreenCloser> screen_;
  termios saved_modes_{};
  WakePipe winch_;
  int colors_ = 0;
  bool direct_color_ = false;
  bool default_colors_ = false;
  bool cursor_visible_ = false;
  Canvas last_;
  std::unordered_map<uint64_t, int> pairs_;
};

}  // namespace vexlon::ui
