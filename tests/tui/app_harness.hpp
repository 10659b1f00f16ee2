#pragma once
// The whole interface on a memory screen, its event loop on a thread of its
// own, fed through the real packet queue: the fixture of the tests that drive
// the interface as a user does.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "auth/revealer.hpp"
#include "auth/verifier.hpp"
#include "support/radius_message.hpp"
#include "support/scoped_time_zone.hpp"
#include "tui/app.hpp"
#include "ui/memory_screen.hpp"
#include "ui/ui_test_util.hpp"

namespace vexlon::tui::test {

class AppHarness : public ::testing::Test {
 protected:
  // The screen's size and the local time zone, when a test needs them fixed:
  // before Start. The zone stays until the interface's threads have ended.
  void UseScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void UseTimeZone(const char* tz) { time_zone_ = std::make_unique<testing::ScopedTimeZone>(tz); }
  // How the interface looks (columns, time layout, mouse): before Start.
  void UseDisplay(DisplayOptions display) { display_ = std::move(display); }
  // The shared secrets' verifier, and what reveals hidden values (null: as
  // without --reveal-passwords), as the run hands them over: before Start.
  void UseSecrets(auth::Verifier& verifier, auth::Revealer* revealer) {
    verifier_ = &verifier;
    revealer_ = revealer;
  }

  void Start(const std::string& filter = "", size_t capacity = 1000, size_t byte_budget = buffer::kDefaultByteBudget) {
    ring_ = std::make_unique<buffer::RingBuffer>(capacity, byte_budget);
    auto screen = std::make_unique<ui::MemoryScreen>(width_, height_);
    screen_ = screen.get();
    AppOptions options;
    options.screen = std::move(screen);
    if (config_path_) {
      options.config_path = *config_path_;
    } else {
      options.presets = std::vector<config::PresetEntry>{};
    }
    options.message_time = message_time_;
    options.source_done = source_done_.get_token();
    options.display = display_;
    if (verifier_ != nullptr) {
      options.tracking.checker = verifier_;
      options.checks = &verifier_->Counts();
    }
    options.revealer = revealer_;
    auto app = New(run_.get_token(), *ring_, queue_, testing::BuiltinDictionary(), "UDP mirror :1813", filter,
                   std::move(options));
    ASSERT_TRUE(app) << app.error().Message();
    app_ = std::move(*app);
    loop_ = std::async(std::launch::async, [this] { return app_->Run(); });
    // The footer's start: its end is cut on a narrow screen.
    ASSERT_TRUE(screen_->WaitFor([](const ui::Canvas& c) { return ui::test::find(c, "F1 Help").has_value(); },
                                 std::chrono::seconds(5)));
  }
  void TearDown() override {
    if (!app_) return;
    screen_->Press(ui::KeyCode::F10);
    auto status = loop_.get();
    EXPECT_TRUE(status) << status.error().Message();
  }

  // Runs fn on the interface thread and waits for it; also a barrier behind
  // every key pressed before.
  template <class F>
  void OnUi(F fn) {
    ASSERT_TRUE(app_->Application().QueueUpdate(std::function<void()>(fn)).Wait());
  }
  // A key, then the list it may have asked for: a filter change relists the
  // store in the background.
  void Press(ui::Key key) {
    screen_->Press(key);
    OnUi([] {});
    app_->LiveFeed().WaitForList();
  }
  // The page in front, and the widget with the keyboard.
  std::string Front() {
    std::string front;
    OnUi([&] { front = app_->FrontPage(); });
    return front;
  }
  std::shared_ptr<ui::Widget> Focus() {
    std::shared_ptr<ui::Widget> focus;
    OnUi([&] { focus = app_->Application().GetFocus(); });
    return focus;
  }
  // The status line's markup.
  std::string Status() {
    std::string text;
    OnUi([&] { text = app_->StatusBar()->Text(); });
    return text;
  }
  // The message line's markup.
  std::string MessageLine() {
    std::string text;
    OnUi([&] { text = app_->MessageBar()->Text(); });
    return text;
  }
  void Type(std::string_view text) {
    screen_->Type(text);
    OnUi([] {});
    app_->LiveFeed().WaitForList();
  }
  void SetFilterText(const std::string& text) {
    OnUi([&] { app_->FilterInput()->SetText(text); });
    app_->LiveFeed().WaitForList();
  }
  // Hands packets to the consumer task and waits until it has counted them.
  void Feed(const std::vector<radius::PacketRef>& packets) {
    uint64_t before = Total();
    for (const auto& p : packets) ASSERT_TRUE(queue_.Push(p, {}));
    ASSERT_TRUE(app_->LiveFeed().WaitForTotal(before + packets.size(), std::chrono::seconds(5)));
    ASSERT_EQ(Total(), before + packets.size());
  }
  // The source has handed on all it had (a capture file read to its end):
  // every request still open is unanswered once the consumer has seen it.
  void EndInput() { source_done_.request_stop(); }
  uint64_t Total() const { return app_->LiveFeed().Status().total; }
  uint64_t Matched() const { return app_->LiveFeed().Status().matched; }
  size_t Listed() const { return app_->LiveFeed().Status().listed; }

  std::unique_ptr<testing::ScopedTimeZone> time_zone_;  // first: the last to go
  // Presets are read beside this configuration file; none are offered without it.
  std::optional<std::string> config_path_;
  std::chrono::milliseconds message_time_ = std::chrono::seconds(5);
  DisplayOptions display_;
  auth::Verifier* verifier_ = nullptr;
  auth::Revealer* revealer_ = nullptr;
  int width_ = 120;
  int height_ = 30;
  std::stop_source run_;
  std::stop_source source_done_;
  capture::PacketQueue queue_{capture::kPacketQueueCapacity};
  std::unique_ptr<buffer::RingBuffer> ring_;
  ui::MemoryScreen* screen_ = nullptr;
  std::unique_ptr<App> app_;
  std::future<util::Status> loop_;
};

}  // namespace vexlon::tui::test
