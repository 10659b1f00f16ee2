#pragma once
// The interface's event loop. It runs on the thread that calls Run(), waits in
// poll() on the screen and a self-pipe (no busy waiting, no redraw on a timer),
// and handles one thing at a time: a key (the input capture first, then the
// focused widget), a resize, or work queued by another thread. It redraws after
// keys, resizes and QueueUpdateDraw(), and when asked to.
#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "ui/canvas.hpp"
#include "ui/screen.hpp"
#include "ui/update_queue.hpp"
#include "ui/wake_pipe.hpp"
#include "ui/widget.hpp"

namespace vexlon::ui {

class Application {
 public:
  static constexpr size_t kUpdateCapacity = 100;

  // Without a screen, Run() takes over the terminal (TerminalScreen).
  explicit Application(std::unique_ptr<Screen> screen = nullptr);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The widget that fills the screen. Interface thread (or before Run()).
  void SetRoot(std::shared_ptr<Widget> root);
  const std::shared_ptr<Widget>& Root() const { return root_; }

  // Gives the keyboard to widget's focus target (a container hands it on to its
  // own). When the focused widget ends up hidden by something else than a
  // SetFocus (a page switch), the focus moves to the root's focus target.
  void SetFocus(const std::shared_ptr<Widget>& widget);
  std::shared_ptr<Widget> GetFocus() const { return focus_.lock(); }

  // Sees every key before the focused widget; returning true consumes the key.
  // A Ctrl-C it does not consume stops the loop.
  void SetInputCapture(std::function<bool(const Key&)> capture) { capture_ = std::move(capture); }
  // Sees every mouse report first; returning true consumes it. Otherwise the
  // innermost widget under the pointer gets it, then the ones around it.
  void SetMouseCapture(std::function<bool(const Mouse&)> capture) { mouse_capture_ = std::move(capture); }

  // Runs the loop until Stop(), an unconsumed Ctrl-C, or a screen error (which
  // it returns). The screen is given back on every way out. Once only.
  util::Status Run();
  // Ends the loop after what it is doing now. Any thread.
  void Stop();
  bool Running() const { return running_.load(); }

  // Hands fn to the interface thread, waiting while 100 updates are pending
  // (never on the interface thread itself). The ticket tells when fn has run.
  // Refused (ticket false at once) once the loop has ended, or when stop is
  // requested while waiting for room. Any thread.
  UpdateTicket QueueUpdate(std::function<void()> fn, std::stop_token stop = {});
  // The same, then redraws.
  UpdateTicket QueueUpdateDraw(std::function<void()> fn, std::stop_token stop = {});
  // Redraws soon: after the current key or update on the interface thread, at
  // once from any other. Any thread.
  void Draw();
  // Makes the next draw rewrite the whole screen, for when something else wrote
  // to the terminal (log lines on standard error). Any thread.
  void RequestFullRepaint() { full_repaint_.store(true); }

  // How many callers of QueueUpdate wait for room now (tests, diagnostics).
  // Any thread.
  int UpdatesWaitingForRoom() { return queue_.Waiting(); }

  // The canvas of the last draw (interface thread).
  const Canvas& GetCanvas() const { return canvas_; }

 private:
  bool OnLoopThread() const { return loop_thread_.load() == std::this_thread::get_id(); }
  void Render(bool full);
  void DispatchKey(const Key& key);
  void DispatchMouse(const Mouse& mouse);
  void AfterHandler();
  bool FocusVisible() const;
  util::Status Loop();

  std::unique_ptr<Screen> screen_;
  std::shared_ptr<Widget> root_;
  std::weak_ptr<Widget> focus_;
  bool focus_set_ = false;  // SetFocus was called by the handler running now
  std::function<bool(const Key&)> capture_;
  std::function<bool(const Mouse&)> mouse_capture_;
  Canvas canvas_;
  WakePipe wake_;
  UpdateQueue queue_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> used_{false};
  std::atomic<bool> draw_{false};
  std::atomic<bool> full_repaint_{false};
  std::atomic<std::thread::id> loop_thread_{};
};

}  // namespace vexlon::ui
