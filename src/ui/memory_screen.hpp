#pragma once
// A Screen that lives in memory: keys and size changes are fed in from any
// thread and every canvas shown is kept, so the whole Application (event loop,
// focus, queued updates, drawing) runs without a terminal, in tests and in
// headless checks of the interface.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/screen.hpp"
#include "ui/wake_pipe.hpp"
#include "util/mutex.hpp"

namespace vexlon::ui {

class MemoryScreen : public Screen {
 public:
  MemoryScreen(int width, int height) : size_{width, height} {}

  // Thread-safe feeding.
  void Press(Key key) EXCLUDES(mu_);
  // Each character as a key press, control bytes as their keys ('\r' is Enter).
  void Type(std::string_view text) EXCLUDES(mu_);
  // A mouse report, as a terminal with mouse reporting on sends it.
  void Click(Mouse mouse) EXCLUDES(mu_);
  void Resize(int width, int height) EXCLUDES(mu_);
  // Makes the screen fail with message, as a terminal that went away does.
  void Fail(std::string message) EXCLUDES(mu_);

  // Thread-safe inspection.
  Canvas Frame() const EXCLUDES(mu_);
  int FramesShown() const EXCLUDES(mu_);
  int FullRepaints() const EXCLUDES(mu_);
  bool Running() const EXCLUDES(mu_);
  // Waits until a shown frame satisfies pred; false when timeout passes first.
  // pred runs under the screen's lock and must not call back into it.
  bool WaitFor(const std::function<bool(const Canvas&)>& pred, std::chrono::milliseconds timeout) const EXCLUDES(mu_);

  util::Status Start() override EXCLUDES(mu_);
  void Stop() override EXCLUDES(mu_);
  Size GetSize() const override EXCLUDES(mu_);
  std::vector<int> EventFds() const override { return {wake_.ReadFd()}; }
  util::Status ReadEvents(std::vector<ScreenEvent>& out) override EXCLUDES(mu_);
  void Show(const Canvas& canvas, bool full_repaint) override EXCLUDES(mu_);

 private:
  mutable util::Mutex mu_;
  mutable std::condition_variable_any shown_;
  WakePipe wake_;  // thread-safe itself
  Size size_ GUARDED_BY(mu_);
  std::deque<ScreenEvent> events_ GUARDED_BY(mu_);
  std::optional<std::string> failure_ GUARDED_BY(mu_);
  Canvas frame_ GUARDED_BY(mu_);
  int frames_ GUARDED_BY(mu_) = 0;
  int full_repaints_ GUARDED_BY(mu_) = 0;
  bool running_ GUARDED_BY(mu_) = false;
};

}  // namespace vexlon::ui
