#include "ui/application.hpp"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "ui/terminal_screen.hpp"

namespace vexlon::ui {

Application::Application(std::unique_ptr<Screen> screen)
    : screen_(std::move(screen)), queue_(kUpdateCapacity, [this] { wake_.wake(); }) {}

Application::~Application() { queue_.close(); }

void Application::set_root(std::shared_ptr<Widget> root) {
  root_ = std::move(root);
  if (!focus_.lock() && root_) set_focus(root_);
}

void Application::set_focus(const std::shared_ptr<Widget>& widget) {
  std::shared_ptr<Widget> target = widget ? widget->focus_target() : nullptr;
  if (auto old = focus_.lock()) old->set_has_focus(false);
  if (target) target->set_has_focus(true);
  focus_ = target;
  focus_set_ = true;
}

bool Application::focus_visible() const {
  auto focus = focus_.lock();
  if (!focus || !root_) return false;
  std::vector<Widget*> stack{root_.get()};
  while (!stack.empty()) {
    Widget* w = stack.back();
    stack.pop_back();
    if (w == focus.get()) return true;
    w->visible_children(stack);
  }
  return false;
}

// Called after every key and every update: a page switch that hid the focused
// widget hands the focus to what is now in front, unless the handler chose a
// focus itself.
void Application::after_handler() {
  if (!focus_set_ && root_ && !focus_visible()) set_focus(root_);
  focus_set_ = false;
}

void Application::stop() {
  stop_.store(true);
  wake_.wake();
}

UpdateTicket Application::queue_update(std::function<void()> fn, std::stop_token stop) {
  return queue_.push(std::move(fn), false, std::move(stop), !on_loop_thread());
}

UpdateTicket Application::queue_update_draw(std::function<void()> fn, std::stop_token stop) {
  return queue_.push(std::move(fn), true, std::move(stop), !on_loop_thread());
}

void Application::draw() {
  draw_.store(true);
  if (!on_loop_thread()) wake_.wake();
}

void Application::render(bool full) {
  canvas_.clear();
  if (root_) root_->draw(Region(canvas_, Rect{0, 0, canvas_.width(), canvas_.height()}));
  screen_->show(canvas_, full);
}

void Application::dispatch_key(const Key& key) {
  focus_set_ = false;
  if (capture_ && capture_(key)) {
    after_handler();
    return;
  }
  if (key == Key::ctrl('c')) {
    stop();
    return;
  }
  if (auto focus = focus_.lock()) focus->handle_key(key);
  after_handler();
}

util::Status Application::run() {
  if (used_.exchange(true)) return util::Fail("the interface loop has already run");
  if (!wake_.ok()) return util::Fail("creating the event pipe failed");
  if (!screen_) screen_ = std::make_unique<TerminalScreen>();
  loop_thread_.store(std::this_thread::get_id());
  running_.store(true);
  // Whatever way run() ends, the screen is given back before waiting callers
  // learn that their updates will not run.
  struct Finish {
    Application& app;
    ~Finish() {
      app.screen_->stop();
      app.running_.store(false);
      app.queue_.close();
      app.loop_thread_.store(std::thread::id());
    }
  } finish{*this};
  if (auto started = screen_->start(); !started) return started;
  return loop();
}

util::Status Application::loop() {
  Size size = screen_->size();
  canvas_.resize(size.width, size.height);
  if (!focus_.lock() && root_) set_focus(root_);
  bool need_draw = true;
  bool full = true;
  std::vector<pollfd> fds;
  std::vector<ScreenEvent> events;
  std::vector<UpdateQueue::Update> updates;
  while (!stop_.load()) {
    if (full_repaint_.exchange(false)) full = true;
    if (draw_.exchange(false)) need_draw = true;
    if (need_draw) {
      render(full);
      need_draw = false;
      full = false;
    }
    fds.clear();
    for (int fd : screen_->event_fds()) fds.push_back({fd, POLLIN, 0});
    fds.push_back({wake_.read_fd(), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
      return util::Fail(std::string("waiting for input: ") + std::strerror(errno));
    }
    wake_.drain();

    events.clear();
    if (auto read = screen_->read_events(events); !read) return read;
    for (const ScreenEvent& e : events) {
      if (stop_.load()) break;
      if (e.kind == ScreenEvent::Kind::Resize) {
        size = screen_->size();
        canvas_.resize(size.width, size.height);
        full = true;
      } else {
        dispatch_key(e.key);
      }
      need_draw = true;
    }

    updates.clear();
    queue_.take(updates);
    for (auto& u : updates) {
      if (stop_.load()) break;
      focus_set_ = false;
      u.run();
      after_handler();
      need_draw = need_draw || u.redraw();
    }
    updates.clear();  // any not run (the loop is stopping) are dropped here
  }
  return {};
}

}  // namespace vexlon::ui
