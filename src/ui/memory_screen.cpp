/*
 * Implements the in-memory Screen. Feeding methods queue events under mu_ and then poke wake_, so
 * a loop polling EventFds wakes and calls ReadEvents, which drains the pipe and moves the queued
 * events out. Show stores the latest canvas and its counters under the lock and notifies shown_,
 * on which WaitFor blocks. Fail stores a message that makes each later ReadEvents return an error.
 */
#include "ui/memory_screen.hpp"

#include "util/text.hpp"

namespace vexlon::ui {

void MemoryScreen::Press(Key key) {
  {
    util::MutexLock lock(mu_);
    events_.push_back({ScreenEvent::Kind::Key, key});
  }
  // The wake comes only after the event is queued, so a loop it wakes finds the event there.
  wake_.Wake();
}

void MemoryScreen::Click(Mouse mouse) {
  {
    util::MutexLock lock(mu_);
    ScreenEvent e{ScreenEvent::Kind::Mouse, {}};
    e.mouse = mouse;
    events_.push_back(e);
  }
  wake_.Wake();
}

void MemoryScreen::Type(std::string_view text) {
  {
    util::MutexLock lock(mu_);
    for (size_t i = 0; i < text.size();) {
      // DecodeUTF8 advances i itself; a negative result is skipped rather than queued.
      int32_t cp = util::DecodeUTF8(text, i);
      if (cp >= 0) events_.push_back({ScreenEvent::Kind::Key, KeyFromChar(static_cast<char32_t>(cp))});
    }
  }
  wake_.Wake();
}

void MemoryScreen::Resize(int width, int height) {
  {
    util::MutexLock lock(mu_);
    size_ = {width, height};
    events_.push_back({ScreenEvent::Kind::Resize, {}});
  }
  wake_.Wake();
}

void MemoryScreen::Fail(std::string message) {
  {
    util::MutexLock lock(mu_);
    failure_ = std::move(message);
  }
  wake_.Wake();
}

Canvas MemoryScreen::Frame() const {
  util::MutexLock lock(mu_);
  return frame_;
}

int MemoryScreen::FramesShown() const {
  util::MutexLock lock(mu_);
  return frames_;
}

int MemoryScreen::FullRepaints() const {
  util::MutexLock lock(mu_);
  return full_repaints_;
}

bool MemoryScreen::Running() const {
  util::MutexLock lock(mu_);
  return running_;
}

bool MemoryScreen::WaitFor(const std::function<bool(const Canvas&)>& pred, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  util::MutexLock lock(mu_);
  return lock.WaitUntil(shown_, {}, deadline, [&] {
    mu_.AssertHeld();
    // Requiring frames_ > 0 keeps the default frame_, held before any Show, from satisfying pred.
    return frames_ > 0 && pred(frame_);
  });
}

util::Status MemoryScreen::Start() {
  if (!wake_.Ok()) return util::Fail("creating the event pipe failed");
  util::MutexLock lock(mu_);
  running_ = true;
  return {};
}

void MemoryScreen::Stop() {
  util::MutexLock lock(mu_);
  running_ = false;
}

Size MemoryScreen::GetSize() const {
  util::MutexLock lock(mu_);
  return size_;
}

util::Status MemoryScreen::ReadEvents(std::vector<ScreenEvent>& out) {
  // Draining before taking the events means a wake arriving after the drain leaves the pipe
  // readable, so events queued meanwhile are picked up on the next poll.
  wake_.Drain();
  util::MutexLock lock(mu_);
  // The failure wins over any queued events, which stay in events_.
  if (failure_) return util::Fail(*failure_);
  out.insert(out.end(), events_.begin(), events_.end());
  events_.clear();
  return {};
}

void MemoryScreen::Show(const Canvas& canvas, bool full_repaint) {
  {
    util::MutexLock lock(mu_);
    frame_ = canvas;
    ++frames_;
    if (full_repaint) ++full_repaints_;
  }
  // Notified after the lock is released, once frame_ and the counters are updated.
  shown_.notify_all();
}

}  // namespace vexlon::ui
