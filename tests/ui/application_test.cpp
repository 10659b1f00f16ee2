/*
 * Drives an Application on an in-memory screen from the test thread, which types keys, queues
 * updates and inspects frames while Run executes on a second thread started through std::async.
 * Cross-thread checks wait on a frame predicate, poll with Eventually, or run on the interface
 * thread through an update whose Wait serves as a barrier. The fixture builds a page set with an
 * input field on row 0 and a key-recording view below it, plus a hidden second page. TearDown
 * stops the loop only when Start ran. Later tests cover the bounded update queue, redraw rules,
 * resizing and screen failure.
 */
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

#include "support/waiting.hpp"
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

// Bounds the frame and future waits so that a hung loop fails the test instead of stalling it.
constexpr auto kWait = 5s;

using testing::Eventually;

// A widget that records the keys it is given.
class KeyRecorder : public TextView {
 public:
  // Returns true for each key, so any key that reaches this widget is taken by it and recorded in
  // arrival order.
  bool HandleKey(const Key& key) override {
    keys.push_back(key);
    return true;
  }
  // Filled on the interface thread; the tests read it only after a barrier update or after the
  // loop has ended.
  std::vector<Key> keys;
};

// An Application on a MemoryScreen running on its own thread: the test thread
// plays the part of the other threads and of the keyboard.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 40 by 10 cells; screen_ keeps a plain pointer taken before ownership moves into the
    // Application, valid for as long as app_ lives.
    auto owned = std::make_unique<MemoryScreen>(40, 10);
    screen_ = owned.get();
    app_ = std::make_unique<Application>(std::move(owned));
    main_view_->SetText("main page");
    other_->SetText("other page");
    input_->SetLabel("> ");
    // The input takes a fixed single row at the top and the main view the rest, which is why tests
    // find the input on row 0 and the main page on row 1; the true flag on the main view matches
    // the initial focus checked in FocusMovesTheKeyboard.
    layout_->AddItem(input_, 1, 0, false);
    layout_->AddItem(main_view_, 0, 1, true);
    // Only "main" is shown at start; "other" is added hidden.
    pages_->AddPage("main", layout_, true);
    pages_->AddPage("other", other_, false);
    app_->SetRoot(pages_);
  }
  void TearDown() override {
    // Stops the loop only if Start ran and Finish has not already consumed the future; the wait
    // lets the loop thread end before the fixture destroys app_.
    if (loop_.valid()) {
      app_->Stop();
      ASSERT_EQ(loop_.wait_for(kWait), std::future_status::ready);
    }
  }
  void Start() {
    // Run blocks until the loop ends, so it runs on its own thread and its status is kept in loop_
    // for Finish.
    loop_ = std::async(std::launch::async, [this] { return app_->Run(); });
    // Waiting for the first frame means the loop is up before the test sends keys or updates.
    ASSERT_TRUE(screen_->WaitFor([](const Canvas& c) { return row(c, 1) == "main page"; }, kWait));
  }
  // Runs fn on the interface thread and waits for it.
  void OnLoop(std::function<void()> fn) { ASSERT_TRUE(app_->QueueUpdate(std::move(fn)).Wait()); }
  util::Status Finish() {
    // get leaves loop_ invalid, so TearDown skips its Stop after a test has called Finish.
    EXPECT_EQ(loop_.wait_for(kWait), std::future_status::ready);
    return loop_.get();
  }

  MemoryScreen* screen_ = nullptr;
  std::unique_ptr<Application> app_;
  std::shared_ptr<KeyRecorder> main_view_ = std::make_shared<KeyRecorder>();
  std::shared_ptr<KeyRecorder> other_ = std::make_shared<KeyRecorder>();
  std::shared_ptr<InputField> input_ = std::make_shared<InputField>();
  std::shared_ptr<Flex> layout_ = std::make_shared<Flex>();
  std::shared_ptr<Pages> pages_ = std::make_shared<Pages>();
  std::future<util::Status> loop_;
};

TEST_F(ApplicationTest, KeysGoToTheCaptureFirstThenTheFocusedWidget) {
  std::vector<Key> captured;
  // The capture sees each key before any widget; returning true for 'x' swallows it, while every
  // other key goes on to the focused main view.
  app_->SetInputCapture([&](const Key& k) {
    captured.push_back(k);
    return k.Is('x');
  });
  Start();
  screen_->Type("axb");
  screen_->Press(KeyCode::F5);
  // An empty update serves as a barrier: the test relies on keys fed earlier being handled before
  // it runs, so the vectors can be read afterwards.
  OnLoop([] {});
  EXPECT_EQ(captured, (std::vector<Key>{Key::Character('a'), Key::Character('x'), Key::Character('b'), KeyCode::F5}));
  EXPECT_EQ(main_view_->keys, (std::vector<Key>{Key::Character('a'), Key::Character('b'), KeyCode::F5}));
}

TEST_F(ApplicationTest, FocusMovesTheKeyboard) {
  Start();
  // Focus is queried and changed on the interface thread, where the widgets live.
  OnLoop([&] {
    EXPECT_EQ(app_->GetFocus(), main_view_);
    EXPECT_TRUE(main_view_->HasFocus());
    app_->SetFocus(input_);
  });
  screen_->Type("hi");
  ASSERT_TRUE(screen_->WaitFor([](const Canvas& c) { return row(c, 0) == "> hi"; }, kWait));
  // The label "> " takes columns 0 and 1 and "hi" columns 2 and 3, so the cursor sits after them
  // at column 4.
  EXPECT_EQ(screen_->Frame().Cursor(), (Point{4, 0}));
  OnLoop([&] {
    EXPECT_FALSE(main_view_->HasFocus());
    EXPECT_TRUE(input_->HasFocus());
  });
  // Every key went to the input, none to the view that lost focus.
  EXPECT_TRUE(main_view_->keys.empty());
}

TEST_F(ApplicationTest, PageSwitchMovesTheFocusToTheNewFrontPage) {
  // The capture returns true for F1 to F12, so no widget receives them and only 'o', 'i' and 'm'
  // reach widgets.
  app_->SetInputCapture([&](const Key& k) {
    if (k == Key(KeyCode::F1)) pages_->SwitchToPage(pages_->FrontPage() == "main" ? "other" : "main");
    if (k == Key(KeyCode::F2)) {
      // SetFocus runs after the switch, so the input, not whatever the switch focused, receives
      // the next key.
      pages_->SwitchToPage("main");
      app_->SetFocus(input_);
    }
    if (k == Key(KeyCode::F3)) app_->SetFocus(main_view_);  // hidden while "other" is in front
    return k.code >= KeyCode::F1 && k.code <= KeyCode::F12;
  });
  Start();
  // Trace: F1 puts "other" in front and 'o' goes to its view; F2 brings "main" back with the input
  // focused, so 'i' is typed there; F1 shows "other" again and F3 focuses the hidden main view,
  // which receives 'm'.
  screen_->Press(KeyCode::F1);
  screen_->Type("o");
  // The other page is a single view, so its text starts on row 0.
  ASSERT_TRUE(screen_->WaitFor([](const Canvas& c) { return row(c, 0) == "other page"; }, kWait));
  screen_->Press(KeyCode::F2);
  screen_->Type("i");
  screen_->Press(KeyCode::F1);
  screen_->Press(KeyCode::F3);
  screen_->Type("m");
  OnLoop([] {});
  EXPECT_EQ(other_->keys, std::vector<Key>{Key::Character('o')});
  EXPECT_EQ(input_->Text(), "i") << "a focus chosen by the handler stands";
  EXPECT_EQ(main_view_->keys, std::vector<Key>{Key::Character('m')}) << "even on a hidden page";
}

TEST_F(ApplicationTest, CtrlCStopsUnlessCaptured) {
  bool swallow = true;
  // Ctrl-C is swallowed only while swallow is true; swallow is changed on the interface thread,
  // the thread that calls the capture.
  app_->SetInputCapture([&](const Key& k) { return swallow && k == Key::Ctrl('c'); });
  Start();
  screen_->Press(Key::Ctrl('c'));
  OnLoop([&] { swallow = false; });
  // The first Ctrl-C was captured, so the loop still runs.
  EXPECT_TRUE(app_->Running());
  screen_->Press(Key::Ctrl('c'));
  // An uncaptured Ctrl-C ends Run with a success status.
  EXPECT_TRUE(Finish().has_value());
  EXPECT_FALSE(screen_->Running()) << "the screen was given back";
  // Neither Ctrl-C reached the focused view.
  EXPECT_TRUE(main_view_->keys.empty());
}

TEST_F(ApplicationTest, UpdatesFromManyThreadsRunOnTheInterfaceThread) {
  Start();
  std::thread::id loop_thread;
  OnLoop([&] { loop_thread = std::this_thread::get_id(); });
  int counter = 0;  // touched only on the interface thread
  std::atomic<int> wrong_thread{0};
  std::vector<std::thread> producers;
  // Eight producers queue 500 updates each; waiting on every tenth ticket (i = 0, 10, ..., 490)
  // paces each producer against the loop, and the final empty update is its own barrier.
  for (int t = 0; t < 8; ++t) {
    producers.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        auto ticket = app_->QueueUpdate([&] {
          ++counter;
          // Counts any update that ran off the interface thread; atomic because such updates could
          // race each other here.
          if (std::this_thread::get_id() != loop_thread) ++wrong_thread;
        });
        if (i % 10 == 0) {
          EXPECT_TRUE(ticket.Wait());
        }
      }
      EXPECT_TRUE(app_->QueueUpdate([] {}).Wait());
    });
  }
  for (auto& p : producers) p.join();
  // Read on the interface thread so counter needs no lock: 8 times 500 is 4000.
  OnLoop([&] { EXPECT_EQ(counter, 8 * 500); });
  EXPECT_EQ(wrong_thread.load(), 0);
}

TEST_F(ApplicationTest, QueueHoldsAHundredUpdatesThenMakesCallersWait) {
  std::atomic<int> ran{0};
  // The loop has not started, so nothing drains the queue and these kUpdateCapacity updates fill
  // it.
  for (size_t i = 0; i < Application::kUpdateCapacity; ++i) app_->QueueUpdate([&] { ++ran; });
  std::atomic<bool> returned{false};
  std::thread blocked([&] {
    // This call finds no room and blocks its thread.
    app_->QueueUpdate([&] { ++ran; });
    returned = true;
  });
  // Polls until exactly one caller is waiting for room, so the check below does not pass merely by
  // running early.
  ASSERT_TRUE(Eventually([&] { return app_->UpdatesWaitingForRoom() == 1; }));
  EXPECT_FALSE(returned.load()) << "the 101st update waits for room";
  // Starting the loop drains the queue, which frees room and lets the blocked call return.
  Start();
  blocked.join();
  OnLoop([] {});
  // kUpdateCapacity updates plus the blocked one: 100 + 1 = 101.
  EXPECT_EQ(ran.load(), 101);
}

TEST_F(ApplicationTest, WaitingForRoomEndsWithTheStopToken) {
  // Fills the queue with no loop running, so the next update has to wait for room.
  for (size_t i = 0; i < Application::kUpdateCapacity; ++i) app_->QueueUpdate([] {});
  std::stop_source stop;
  auto waiter = std::async(std::launch::async, [&] { return app_->QueueUpdate([] {}, stop.get_token()).Wait(); });
  ASSERT_TRUE(Eventually([&] { return app_->UpdatesWaitingForRoom() == 1; }));
  // Stopping the token ends the wait for room, and Wait then reports false because the update will
  // not run.
  stop.request_stop();
  ASSERT_EQ(waiter.wait_for(kWait), std::future_status::ready);
  EXPECT_FALSE(waiter.get());
}

TEST_F(ApplicationTest, InterfaceThreadNeverBlocksOnItsOwnQueue) {
  Start();
  int ran = 0;
  OnLoop([&] {
    // 250 is more than kUpdateCapacity; queued from the interface thread, these calls return
    // instead of waiting for room that only this thread could make, which would deadlock.
    for (int i = 0; i < 250; ++i) app_->QueueUpdate([&] { ++ran; });
  });
  // The test relies on this barrier running after the 250 updates, so ran is complete when it
  // returns.
  OnLoop([] {});
  EXPECT_EQ(ran, 250);
}

TEST_F(ApplicationTest, PendingUpdatesAreDroppedWhenTheLoopEnds) {
  Start();
  // entered and release hold the loop inside the first update, so late is surely queued before
  // Stop runs.
  std::promise<void> entered;
  std::promise<void> release;
  app_->QueueUpdate([&] {
    entered.set_value();
    release.get_future().wait();
    // Stop is called from within an update, on the interface thread.
    app_->Stop();
  });
  entered.get_future().wait();
  auto late = app_->QueueUpdate([] { ADD_FAILURE() << "ran after stop"; });
  release.set_value();
  // The pending update is dropped when the loop ends, and its waiter wakes with false instead of
  // blocking forever.
  EXPECT_FALSE(late.Wait()) << "a waiter learns the update will never run";
  EXPECT_TRUE(Finish().has_value());
  // Once the loop has ended, a new update is refused at once: Wait returns false and Applied stays
  // false.
  auto after = app_->QueueUpdate([] {});
  EXPECT_FALSE(after.Wait());
  EXPECT_FALSE(after.Applied());
}

TEST_F(ApplicationTest, QueueUpdateDrawRedrawsAndQueueUpdateDoesNot) {
  Start();
  int frames = screen_->FramesShown();
  OnLoop([&] { main_view_->SetText("changed quietly"); });
  // A plain update changes the widget but triggers no frame, so the count stays the same.
  EXPECT_EQ(screen_->FramesShown(), frames);
  // QueueUpdateDraw runs the change and then draws, so the new text appears on row 1.
  ASSERT_TRUE(app_->QueueUpdateDraw([&] { main_view_->SetText("changed and drawn"); }).Wait());
  EXPECT_TRUE(screen_->WaitFor([](const Canvas& c) { return row(c, 1) == "changed and drawn"; }, kWait));
  OnLoop([&] { main_view_->SetText("drawn on request"); });
  // Draw, called from the test thread, shows a change made earlier by a plain update.
  app_->Draw();
  EXPECT_TRUE(screen_->WaitFor([](const Canvas& c) { return row(c, 1) == "drawn on request"; }, kWait));
}

TEST_F(ApplicationTest, FullRepaintHappensAtTheNextDraw) {
  Start();
  int full = screen_->FullRepaints();
  EXPECT_EQ(full, 1) << "the first frame rewrites the whole screen";
  // RequestFullRepaint only marks the next draw; the barrier shows it drew nothing by itself, and
  // the QueueUpdateDraw below is what repaints.
  app_->RequestFullRepaint();
  OnLoop([] {});
  EXPECT_EQ(screen_->FullRepaints(), full) << "no draw of its own";
  ASSERT_TRUE(app_->QueueUpdateDraw([] {}).Wait());
  EXPECT_TRUE(Eventually([&] { return screen_->FullRepaints() == full + 1; }));
}

TEST_F(ApplicationTest, ResizeRedrawsAtTheNewSize) {
  Start();
  screen_->Resize(20, 4);
  ASSERT_TRUE(screen_->WaitFor([](const Canvas& c) { return c.Width() == 20 && c.Height() == 4; }, kWait));
  EXPECT_EQ(row(screen_->Frame(), 1), "main page");
  // Two full repaints: the first frame and the redraw after the resize.
  EXPECT_EQ(screen_->FullRepaints(), 2);
}

TEST_F(ApplicationTest, ScreenFailureEndsTheLoopWithItsError) {
  Start();
  // Fail makes the screen report an error, and Run returns that error with its message.
  screen_->Fail("the terminal was closed");
  auto result = Finish();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Message(), "the terminal was closed");
  // The screen is given back even when the loop ends in an error.
  EXPECT_FALSE(screen_->Running());
  // A second Run on the same Application also returns an error.
  auto again = app_->Run();
  ASSERT_FALSE(again.has_value());
}

TEST(ApplicationStart, ATerminalThatCannotBeOpenedIsAnError) {
  // No fixture: the screen opens a terminal at a path that does not exist, so Run fails before any
  // loop starts.
  Application app(std::make_unique<TerminalScreen>("/nonexistent/tty"));
  auto result = app.Run();
  ASSERT_FALSE(result.has_value());
  // The message names the step, opening the terminal, followed by the system's reason.
  EXPECT_EQ(result.error().Message(), "opening the terminal: no such file or directory");
  EXPECT_FALSE(app.Running());
  // With no loop running or to come, Wait returns false rather than blocking.
  EXPECT_FALSE(app.QueueUpdate([] {}).Wait()) << "nothing will ever serve the queue";
}

}  // namespace
}  // namespace vexlon::ui
