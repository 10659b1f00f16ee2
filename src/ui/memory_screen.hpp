#pragma once
// A Screen that lives in memory: keys and size changes are fed in from any
// thread and every canvas shown is kept, so the whole Application (event loop,
// focus, queued updates, drawing) runs without a terminal, in tests and in
// headless checks of the interface.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ui/screen.hpp"
#include "ui/wake_pipe.hpp"

namespace vexlon::ui {

class MemoryScreen : public Screen {
 public:
  MemoryScreen(int width, int height) : size_{width, height} {}

  // Thread-safe feeding.
  void Press(Key key);
  // Each character as a key press, control bytes as their keys ('\r' is Enter).
  void Type(std::string_view text);
  void Resize(int width, int height);
  // Makes the screen fail with message, as a terminal that went away does.
  void Fail(std::string message);

  // Thread-safe inspection.
  Canvas Frame() const;
  int FramesShown() const;
  int FullRepaints() const;
  bool Running() const;
  // Waits until a shown frame satisfies pred; false when timeout passes first.
  // pred runs under the screen's lock and must not call back into it.
  bool WaitFor(const std::function<bool(const Canvas&)>& pred, std::chrono::milliseconds timeout) const;

  util::Status Start() override;
  void Stop() override;
  Size GetSize() const override;
  std::vector<int> EventFds() const override { return {wake_.ReadFd()}; }
  util::Status ReadEvents(std::vector<ScreenEvent>& out) override;
  void Show(const Canvas& canvas, bool full_repaint) override;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable shown_;
  WakePipe wake_;
  Size size_;
  std::deque<ScreenEvent> events_;
  std::optional<std::string> failure_;
  Canvas frame_;
  int frames_ = 0;
  int full_repaints_ = 0;
  bool running_ = false;
};

}  // namespace vexlon::ui
