#include "ui/application.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/flex.hpp"
#include "ui/input_field.hpp"
#include "ui/memory_screen.hpp"
#include "ui/pages.hpp"
#include "ui/terminal_screen.hpp"
#include "ui/text_view.hpp"
#include "ui_test_util.hpp"

namespace vexlon::ui {
namespace {

using namespace std::chrono_literals;
using test::row;

constexpr auto kWait = 5s;

// Polls cond until it holds or kWait has passed.
bool eventually(const std::function<bool()>& cond) {
  auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A widget that records the keys it is given.
class KeyRecorder : public TextView {
 public:
  bool handle_key(const Key& key) override {
    keys.push_back(key);
    return true;
  }
  std::vector<Key> keys;
};

// An Application on a MemoryScreen running on its own thread: the test thread
// plays the part of the other threads and of the keyboard.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<MemoryScreen>(40, 10);
    screen = owned.get();
    app = std::make_unique<Application>(std::move(owned));
    main_view->set_text("main page");
    other->set_text("other page");
    input->set_label("> ");
    layout->add_item(input, 1, 0, false);
    layout->add_item(main_view, 0, 1, true);
    pages->add_page("main", layout, true);
    pages->add_page("other", other, false);
    app->set_root(pages);
  }
  void TearDown() override {
    if (loop.valid()) {
      app->stop();
      ASSERT_EQ(loop.wait_for(kWait), std::future_status::ready);
    }
  }
  void start() {
    loop = std::async(std::launch::async, [this] { return app->run(); });
    ASSERT_TRUE(screen->wait_for([](const Canvas& c) { return row(c, 1) == "main page"; }, kWait));
  }
  // Runs fn on the interface thread and waits for it.
  void on_loop(std::function<void()> fn) { ASSERT_TRUE(app->queue_update(std::move(fn)).wait()); }
  util::Status finish() {
    EXPECT_EQ(loop.wait_for(kWait), std::future_status::ready);
    return loop.get();
  }

  MemoryScreen* screen = nullptr;
  std::unique_ptr<Application> app;
  std::shared_ptr<KeyRecorder> main_view = std::make_shared<KeyRecorder>();
  std::shared_ptr<KeyRecorder> other = std::make_shared<KeyRecorder>();
  std::shared_ptr<InputField> input = std::make_shared<InputField>();
  std::shared_ptr<Flex> layout = std::make_shared<Flex>();
  std::shared_ptr<Pages> pages = std::make_shared<Pages>();
  std::future<util::Status> loop;
};

TEST_F(ApplicationTest, KeysGoToTheCaptureFirstThenTheFocusedWidget) {
  std::vector<Key> captured;
  app->set_input_capture([&](const Key& k) {
    captured.push_back(k);
    return k.is('x');
  });
  start();
  screen->type("axb");
  screen->press(KeyCode::F5);
  on_loop([] {});
  EXPECT_EQ(captured, (std::vector<Key>{Key::character('a'), Key::character('x'), Key::character('b'), KeyCode::F5}));
  EXPECT_EQ(main_view->keys, (std::vector<Key>{Key::character('a'), Key::character('b'), KeyCode::F5}));
}

TEST_F(ApplicationTest, FocusMovesTheKeyboard) {
  start();
  on_loop([&] {
    EXPECT_EQ(app->get_focus(), main_view);
    EXPECT_TRUE(main_view->has_focus());
    app->set_focus(input);
  });
  screen->type("hi");
  ASSERT_TRUE(screen->wait_for([](const Canvas& c) { return row(c, 0) == "> hi"; }, kWait));
  EXPECT_EQ(screen->frame().cursor(), (Point{4, 0}));
  on_loop([&] {
    EXPECT_FALSE(main_view->has_focus());
    EXPECT_TRUE(input->has_focus());
  });
  EXPECT_TRUE(main_view->keys.empty());
}

TEST_F(ApplicationTest, PageSwitchMovesTheFocusToTheNewFrontPage) {
  app->set_input_capture([&](const Key& k) {
    if (k == Key(KeyCode::F1)) pages->switch_to_page(pages->front_page() == "main" ? "other" : "main");
    if (k == Key(KeyCode::F2)) {
      pages->switch_to_page("main");
      app->set_focus(input);
    }
    if (k == Key(KeyCode::F3)) app->set_focus(main_view);  // hidden while "other" is in front
    return k.code >= KeyCode::F1 && k.code <= KeyCode::F12;
  });
  start();
  screen->press(KeyCode::F1);
  screen->type("o");
  ASSERT_TRUE(screen->wait_for([](const Canvas& c) { return row(c, 0) == "other page"; }, kWait));
  screen->press(KeyCode::F2);
  screen->type("i");
  screen->press(KeyCode::F1);
  screen->press(KeyCode::F3);
  screen->type("m");
  on_loop([] {});
  EXPECT_EQ(other->keys, std::vector<Key>{Key::character('o')});
  EXPECT_EQ(input->text(), "i") << "a focus chosen by the handler stands";
  EXPECT_EQ(main_view->keys, std::vector<Key>{Key::character('m')}) << "even on a hidden page";
}

TEST_F(ApplicationTest, CtrlCStopsUnlessCaptured) {
  bool swallow = true;
  app->set_input_capture([&](const Key& k) { return swallow && k == Key::ctrl('c'); });
  start();
  screen->press(Key::ctrl('c'));
  on_loop([&] { swallow = false; });
  EXPECT_TRUE(app->running());
  screen->press(Key::ctrl('c'));
  EXPECT_TRUE(finish().has_value());
  EXPECT_FALSE(screen->running()) << "the screen was given back";
  EXPECT_TRUE(main_view->keys.empty());
}

TEST_F(ApplicationTest, UpdatesFromManyThreadsRunOnTheInterfaceThread) {
  start();
  std::thread::id loop_thread;
  on_loop([&] { loop_thread = std::this_thread::get_id(); });
  int counter = 0;  // touched only on the interface thread
  std::atomic<int> wrong_thread{0};
  std::vector<std::thread> producers;
  for (int t = 0; t < 8; ++t) {
    producers.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        auto ticket = app->queue_update([&] {
          ++counter;
          if (std::this_thread::get_id() != loop_thread) ++wrong_thread;
        });
        if (i % 10 == 0) {
          EXPECT_TRUE(ticket.wait());
        }
      }
      EXPECT_TRUE(app->queue_update([] {}).wait());
    });
  }
  for (auto& p : producers) p.join();
  on_loop([&] { EXPECT_EQ(counter, 8 * 500); });
  EXPECT_EQ(wrong_thread.load(), 0);
}

TEST_F(ApplicationTest, QueueHoldsAHundredUpdatesThenMakesCallersWait) {
  std::atomic<int> ran{0};
  for (size_t i = 0; i < Application::kUpdateCapacity; ++i) app->queue_update([&] { ++ran; });
  std::atomic<bool> returned{false};
  std::thread blocked([&] {
    app->queue_update([&] { ++ran; });
    returned = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(returned.load()) << "the 101st update waits for room";
  start();
  blocked.join();
  on_loop([] {});
  EXPECT_EQ(ran.load(), 101);
}

TEST_F(ApplicationTest, WaitingForRoomEndsWithTheStopToken) {
  for (size_t i = 0; i < Application::kUpdateCapacity; ++i) app->queue_update([] {});
  std::stop_source stop;
  auto waiter = std::async(std::launch::async, [&] { return app->queue_update([] {}, stop.get_token()).wait(); });
  std::this_thread::sleep_for(50ms);
  stop.request_stop();
  ASSERT_EQ(waiter.wait_for(kWait), std::future_status::ready);
  EXPECT_FALSE(waiter.get());
}

TEST_F(ApplicationTest, InterfaceThreadNeverBlocksOnItsOwnQueue) {
  start();
  int ran = 0;
  on_loop([&] {
    for (int i = 0; i < 250; ++i) app->queue_update([&] { ++ran; });
  });
  on_loop([] {});
  EXPECT_EQ(ran, 250);
}

TEST_F(ApplicationTest, PendingUpdatesAreDroppedWhenTheLoopEnds) {
  start();
  std::promise<void> entered;
  std::promise<void> release;
  app->queue_update([&] {
    entered.set_value();
    release.get_future().wait();
    app->stop();
  });
  entered.get_future().wait();
  auto late = app->queue_update([] { ADD_FAILURE() << "ran after stop"; });
  release.set_value();
  EXPECT_FALSE(late.wait()) << "a waiter learns the update will never run";
  EXPECT_TRUE(finish().has_value());
  auto after = app->queue_update([] {});
  EXPECT_FALSE(after.wait());
  EXPECT_FALSE(after.applied());
}

TEST_F(ApplicationTest, QueueUpdateDrawRedrawsAndQueueUpdateDoesNot) {
  start();
  int frames = screen->frames_shown();
  on_loop([&] { main_view->set_text("changed quietly"); });
  EXPECT_EQ(screen->frames_shown(), frames);
  ASSERT_TRUE(app->queue_update_draw([&] { main_view->set_text("changed and drawn"); }).wait());
  EXPECT_TRUE(screen->wait_for([](const Canvas& c) { return row(c, 1) == "changed and drawn"; }, kWait));
  on_loop([&] { main_view->set_text("drawn on request"); });
  app->draw();
  EXPECT_TRUE(screen->wait_for([](const Canvas& c) { return row(c, 1) == "drawn on request"; }, kWait));
}

TEST_F(ApplicationTest, FullRepaintHappensAtTheNextDraw) {
  start();
  int full = screen->full_repaints();
  EXPECT_EQ(full, 1) << "the first frame rewrites the whole screen";
  app->request_full_repaint();
  on_loop([] {});
  EXPECT_EQ(screen->full_repaints(), full) << "no draw of its own";
  ASSERT_TRUE(app->queue_update_draw([] {}).wait());
  EXPECT_TRUE(eventually([&] { return screen->full_repaints() == full + 1; }));
}

TEST_F(ApplicationTest, ResizeRedrawsAtTheNewSize) {
  start();
  screen->resize(20, 4);
  ASSERT_TRUE(screen->wait_for([](const Canvas& c) { return c.width() == 20 && c.height() == 4; }, kWait));
  EXPECT_EQ(row(screen->frame(), 1), "main page");
  EXPECT_EQ(screen->full_repaints(), 2);
}

TEST_F(ApplicationTest, ScreenFailureEndsTheLoopWithItsError) {
  start();
  screen->fail("the terminal was closed");
  auto result = finish();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "the terminal was closed");
  EXPECT_FALSE(screen->running());
  auto again = app->run();
  ASSERT_FALSE(again.has_value());
}

TEST(ApplicationStart, ATerminalThatCannotBeOpenedIsAnError) {
  Application app(std::make_unique<TerminalScreen>("/nonexistent/tty"));
  auto result = app.run();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "opening the terminal: No such file or directory");
  EXPECT_FALSE(app.running());
  EXPECT_FALSE(app.queue_update([] {}).wait()) << "nothing will ever serve the queue";
}

}  // namespace
}  // namespace vexlon::ui
