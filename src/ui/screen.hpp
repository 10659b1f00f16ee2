#pragma once
// What the Application needs of a screen: take it over and give it back, report
// key presses and size changes through file descriptors it can poll, and show
// canvases. TerminalScreen is the real one; MemoryScreen stands in for it where
// no terminal exists.
#include <vector>

#include "ui/canvas.hpp"
#include "ui/key.hpp"
#include "util/error.hpp"

namespace vexlon::ui {

// A mouse report: a press of a button, or a turn of the wheel, at a cell.
struct Mouse {
  enum class Button : uint8_t { Left, Middle, Right, WheelUp, WheelDown };
  Button button = Button::Left;
  int x = 0;  // canvas column and line, from 0
  int y = 0;
  friend bool operator==(const Mouse&, const Mouse&) = default;
};

struct ScreenEvent {
  enum class Kind : uint8_t { Key, Resize, Mouse };
  Kind kind = Kind::Key;
  Key key;
  ui::Mouse mouse;  // Kind::Mouse
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

class Screen {
 public:
  virtual ~Screen() = default;
  // Takes the screen over; the Application calls Stop() on every way out.
  virtual util::Status Start() = 0;
  // Gives the screen back as it was. Safe to call twice.
  virtual void Stop() = 0;
  virtual Size GetSize() const = 0;
  // Descriptors that become readable when events may be waiting.
  virtual std::vector<int> EventFds() const = 0;
  // Appends the events waiting, without blocking; an error means the screen is
  // gone (a closed terminal) and ends the loop.
  virtual util::Status ReadEvents(std::vector<ScreenEvent>& out) = 0;
  // Shows the canvas; with full_repaint the whole screen is rewritten, not only
  // what changed since the last call.
  virtual void Show(const Canvas& canvas, bool full_repaint) = 0;
};

}  // namespace vexlon::ui
