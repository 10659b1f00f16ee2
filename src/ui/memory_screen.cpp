#include "ui/memory_screen.hpp"

#include "util/text.hpp"

namespace vexlon::ui {

void MemoryScreen::press(Key key) {
  {
    std::lock_guard lock(mu_);
    events_.push_back({ScreenEvent::Kind::Key, key});
  }
  wake_.wake();
}

void MemoryScreen::type(std::string_view text) {
  {
    std::lock_guard lock(mu_);
    for (size_t i = 0; i < text.size();) {
      int32_t cp = util::DecodeUTF8(text, i);
      if (cp >= 0) events_.push_back({ScreenEvent::Kind::Key, key_from_char(static_cast<char32_t>(cp))});
    }
  }
  wake_.wake();
}

void MemoryScreen::resize(int width, int height) {
  {
    std::lock_guard lock(mu_);
    size_ = {width, height};
    events_.push_back({ScreenEvent::Kind::Resize, {}});
  }
  wake_.wake();
}

void MemoryScreen::fail(std::string message) {
  {
    std::lock_guard lock(mu_);
    failure_ = std::move(message);
  }
  wake_.wake();
}

Canvas MemoryScreen::frame() const {
  std::lock_guard lock(mu_);
  return frame_;
}

int MemoryScreen::frames_shown() const {
  std::lock_guard lock(mu_);
  return frames_;
}

int MemoryScreen::full_repaints() const {
  std::lock_guard lock(mu_);
  return full_repaints_;
}

bool MemoryScreen::running() const {
  std::lock_guard lock(mu_);
  return running_;
}

bool MemoryScreen::wait_for(const std::function<bool(const Canvas&)>& pred, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return shown_.wait_for(lock, timeout, [&] { return frames_ > 0 && pred(frame_); });
}

util::Status MemoryScreen::start() {
  if (!wake_.ok()) return util::Fail("creating the event pipe failed");
  std::lock_guard lock(mu_);
  running_ = true;
  return {};
}

void MemoryScreen::stop() {
  std::lock_guard lock(mu_);
  running_ = false;
}

Size MemoryScreen::size() const {
  std::lock_guard lock(mu_);
  return size_;
}

util::Status MemoryScreen::read_events(std::vector<ScreenEvent>& out) {
  wake_.drain();
  std::lock_guard lock(mu_);
  if (failure_) return util::Fail(*failure_);
  out.insert(out.end(), events_.begin(), events_.end());
  events_.clear();
  return {};
}

void MemoryScreen::show(const Canvas& canvas, bool full_repaint) {
  {
    std::lock_guard lock(mu_);
    frame_ = canvas;
    ++frames_;
    if (full_repaint) ++full_repaints_;
  }
  shown_.notify_all();
}

}  // namespace vexlon::ui
