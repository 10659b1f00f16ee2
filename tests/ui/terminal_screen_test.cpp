// The terminal backend's hold on descriptors: however taking a terminal over
// ends, started and stopped, or refused, it leaves nothing open behind.
#include "ui/terminal_screen.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "util/unique_fd.hpp"

namespace vexlon::ui {
namespace {

size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A pseudo-terminal whose far end nobody reads: the few bytes ncurses writes
// when it starts and ends fit in its buffer.
struct PseudoTerminal {
  PseudoTerminal() : master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master && ::grantpt(master.Get()) == 0 && ::unlockpt(master.Get()) == 0) {
      if (const char* name = ::ptsname(master.Get())) device = name;
    }
  }
  util::UniqueFd master;
  std::string device;
};

class ScopedTerm {
 public:
  explicit ScopedTerm(const char* term) {
    if (const char* old = std::getenv("TERM")) old_ = old;
    ::setenv("TERM", term, 1);
  }
  ~ScopedTerm() {
    if (old_) {
      ::setenv("TERM", old_->c_str(), 1);
    } else {
      ::unsetenv("TERM");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(TerminalScreen, EveryWayOfEndingClosesWhatItOpened) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.device.empty());
  struct Case {
    const char* term;
    bool starts;
  } cases[] = {
      {"xterm-256color", true}, {"vexlon-no-such-terminal", false},  // the streams are open when ncurses refuses
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    ScopedTerm term(c.term);
    const size_t before = OpenDescriptors();
    {
      TerminalScreen screen(pty.device);
      const size_t constructed = OpenDescriptors();  // its signal pipe
      auto st = screen.Start();
      ASSERT_EQ(st.has_value(), c.starts) << (st ? "" : st.error().Message());
      if (c.starts) {
        EXPECT_GT(OpenDescriptors(), constructed);
        screen.Stop();
        ASSERT_TRUE(screen.Start()) << "a stopped screen starts again";
      }
      screen.Stop();
      EXPECT_EQ(OpenDescriptors(), constructed) << "after Stop";
    }
    EXPECT_EQ(OpenDescriptors(), before);
  }
  // A terminal that cannot be opened holds nothing either.
  TerminalScreen missing("/dev/vexlon-no-such-terminal");
  const size_t constructed = OpenDescriptors();
  EXPECT_FALSE(missing.Start());
  EXPECT_EQ(OpenDescriptors(), constructed);
}

}  // namespace
}  // namespace vexlon::ui
