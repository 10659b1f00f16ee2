/*
 * Runs the interface loop on a single thread. That thread renders the widget tree onto a canvas,
 * shows it through the Screen, and waits with poll on the screen's descriptors and a wake pipe.
 * Key and mouse events go to a capture hook first, and otherwise to the focused widget or to the
 * widgets under the pointer. Updates queued from other threads run on the loop thread between
 * polls. The focus is held weakly, and after every handler or update AfterHandler moves it back to
 * the root when it is no longer visible.
 */
#include "ui/application.hpp"

#include <poll.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ui/terminal_screen.hpp"
#include "util/system_error.hpp"

namespace vexlon::ui {

Application::Application(std::unique_ptr<Screen> screen)
    : screen_(std::move(screen)), queue_(kUpdateCapacity, [this] { wake_.Wake(); }) {}

// Closing the queue releases callers still waiting on their tickets.
Application::~Application() { queue_.Close(); }

void Application::SetRoot(std::shared_ptr<Widget> root) {
  root_ = std::move(root);
  // The root takes the focus only when no live widget holds it.
  if (!focus_.lock() && root_) SetFocus(root_);
}

void Application::SetFocus(const std::shared_ptr<Widget>& widget) {
  // FocusTarget may hand the focus on to another widget. A null widget clears the focus.
  std::shared_ptr<Widget> target = widget ? widget->FocusTarget() : nullptr;
  // The old widget loses the focus before the new one gains it, so at most one widget has it at
  // any time.
  if (auto old = focus_.lock()) old->SetHasFocus(false);
  if (target) target->SetHasFocus(true);
  focus_ = target;
  // This tells AfterHandler that the handler chose a focus, so it will not override it.
  focus_set_ = true;
}

bool Application::FocusVisible() const {
  auto focus = focus_.lock();
  if (!focus || !root_) return false;
  // A depth-first walk over visible children only. A focused widget on a hidden page is not
  // reached, so the result is false.
  std::vector<Widget*> stack{root_.get()};
  while (!stack.empty()) {
    Widget* w = stack.back();
    stack.pop_back();
    if (w == focus.get()) return true;
    w->VisibleChildren(stack);
  }
  return false;
}

// Called after every key and every update: a page switch that hid the focused
// widget hands the focus to what is now in front, unless the handler chose a
// focus itself.
void Application::AfterHandler() {
  if (!focus_set_ && root_ && !FocusVisible()) SetFocus(root_);
  focus_set_ = false;
}

void Application::Stop() {
  stop_.store(true);
  wake_.Wake();
}

UpdateTicket Application::QueueUpdate(std::function<void()> fn, std::stop_token stop) {
  // Whether the caller is off the loop thread is passed to Push with the update.
  return queue_.Push(std::move(fn), false, std::move(stop), !OnLoopThread());
}

UpdateTicket Application::QueueUpdateDraw(std::function<void()> fn, std::stop_token stop) {
  return queue_.Push(std::move(fn), true, std::move(stop), !OnLoopThread());
}

void Application::Draw() {
  draw_.store(true);
  // On the loop thread no wake is needed, because the loop reads draw_ at the top of its next
  // pass.
  if (!OnLoopThread()) wake_.Wake();
}

// Every shown widget, outermost first.
static void PrepareShown(Widget& widget, std::vector<Widget*>& scratch) {
  widget.Prepare();
  scratch.clear();
  widget.VisibleChildren(scratch);
  // The list is copied, because the recursive calls clear and refill scratch while these children
  // are still being walked.
  const std::vector<Widget*> children = scratch;
  for (Widget* child : children) PrepareShown(*child, scratch);
}

void Application::Render(bool full) {
  canvas_.Clear();
  if (root_) {
    std::vector<Widget*> scratch;
    PrepareShown(*root_, scratch);
  }
  // Every shown widget is prepared before any of them is drawn, and the root then draws over the
  // whole canvas.
  if (root_) root_->Draw(Region(canvas_, Rect{0, 0, canvas_.Width(), canvas_.Height()}));
  screen_->Show(canvas_, full);
}

void Application::DispatchKey(const Key& key) {
  focus_set_ = false;
  // A capture hook that returns true consumes the key, including Ctrl-C.
  if (capture_ && capture_(key)) {
    AfterHandler();
    return;
  }
  if (key == Key::Ctrl('c')) {
    Stop();
    return;
  }
  if (auto focus = focus_.lock()) focus->HandleKey(key);
  AfterHandler();
}

namespace {

// The innermost shown widget drawn at (x, y), and the ones around it,
// innermost first.
void WidgetsAt(Widget& widget, int x, int y, std::vector<Widget*>& path) {
  // The walk follows only the first child whose drawn rectangle holds the point, so where children
  // overlap, the earlier child wins.
  if (!widget.DrawnRect().Contains(x, y)) return;
  path.push_back(&widget);
  std::vector<Widget*> children;
  widget.VisibleChildren(children);
  for (Widget* child : children) {
    if (child->DrawnRect().Contains(x, y)) {
      WidgetsAt(*child, x, y, path);
      return;
    }
  }
}

}  // namespace

void Application::DispatchMouse(const Mouse& mouse) {
  focus_set_ = false;
  if (mouse_capture_ && mouse_capture_(mouse)) {
    AfterHandler();
    return;
  }
  std::vector<Widget*> path;
  if (root_) WidgetsAt(*root_, mouse.x, mouse.y, path);
  // Widgets are tried from the innermost outward, and the first HandleMouse that returns true
  // stops the search.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if ((*it)->HandleMouse(mouse)) break;
  }
  AfterHandler();
}

util::Status Application::Run() {
  // exchange lets only the first call run the loop. Every later call fails, even once the first
  // has ended.
  if (used_.exchange(true)) return util::Fail("the interface loop has already run");
  if (!wake_.Ok()) return util::Fail("creating the event pipe failed");
  if (!screen_) screen_ = std::make_unique<TerminalScreen>();
  // Recording the thread here is what lets OnLoopThread tell the loop's own calls apart.
  loop_thread_.store(std::this_thread::get_id());
  running_.store(true);
  // Whatever way Run() ends, the screen is given back before waiting callers
  // learn that their updates will not run.
  struct Finish {
    Application& app;
    // Also runs when Start fails, so a screen that never started is still stopped and the queue is
    // still closed.
    ~Finish() {
      app.screen_->Stop();
      app.running_.store(false);
      app.queue_.Close();
      app.loop_thread_.store(std::thread::id());
    }
  } finish{*this};
  if (auto started = screen_->Start(); !started) return started;
  return Loop();
}

util::Status Application::Loop() {
  Size size = screen_->GetSize();
  canvas_.Resize(size.width, size.height);
  if (!focus_.lock() && root_) SetFocus(root_);
  // Both flags start true, so the first pass draws the whole screen.
  bool need_draw = true;
  bool full = true;
  std::vector<pollfd> fds;
  std::vector<ScreenEvent> events;
  std::vector<UpdateQueue::Update> updates;
  while (!stop_.load()) {
    if (full_repaint_.exchange(false)) full = true;
    if (draw_.exchange(false)) need_draw = true;
    if (need_draw) {
      Render(full);
      need_draw = false;
      full = false;
    }
    fds.clear();
    for (int fd : screen_->EventFds()) fds.push_back({fd, POLLIN, 0});
    fds.push_back({wake_.ReadFd(), POLLIN, 0});
    // A timeout of -1 blocks until a screen descriptor or the wake pipe is readable. EINTR just
    // starts another pass.
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
      return util::Fail(util::SystemError("waiting for input", errno));
    }
    // Draining the pipe keeps the next poll from returning at once for wakes that were already
    // handled.
    wake_.Drain();

    events.clear();
    if (auto read = screen_->ReadEvents(events); !read) return read;
    for (const ScreenEvent& e : events) {
      if (stop_.load()) break;
      // A resize reallocates the canvas and asks for a full repaint, since the old screen contents
      // no longer match.
      if (e.kind == ScreenEvent::Kind::Resize) {
        size = screen_->GetSize();
        canvas_.Resize(size.width, size.height);
        full = true;
      } else if (e.kind == ScreenEvent::Kind::Mouse) {
        DispatchMouse(e.mouse);
      } else {
        DispatchKey(e.key);
      }
      need_draw = true;
    }

    updates.clear();
    // Updates pushed while these run are taken on a later pass. The wake they cause makes the next
    // poll return.
    queue_.Take(updates);
    for (auto& u : updates) {
      if (stop_.load()) break;
      focus_set_ = false;
      u.Run();
      AfterHandler();
      // An update asks for a redraw only through Redraw. Keys and resizes always cause one.
      need_draw = need_draw || u.Redraw();
    }
    updates.clear();  // any not run (the loop is stopping) are dropped here
  }
  return {};
}

}  // namespace vexlon::ui
