#pragma once
// The log lines written while it lives, taken from the logger's sink, with a
// wait for a line to come.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "util/log.hpp"

namespace vexlon::testing {

class LogCapture {
 public:
  LogCapture() {
    util::log::SetSink([this](std::string_view line) {
      {
        std::lock_guard lock(mu_);
        lines_.emplace_back(line);
      }
      added_.notify_all();
    });
  }
  ~LogCapture() { util::log::SetSink(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // How many lines so far contain text.
  size_t Count(std::string_view text) const {
    std::lock_guard lock(mu_);
    return CountLocked(text);
  }
  bool Has(std::string_view text) const { return Count(text) > 0; }
  // The first line containing text, or "".
  std::string Find(std::string_view text) const {
    std::lock_guard lock(mu_);
    for (const auto& l : lines_) {
      if (l.find(text) != std::string::npos) return l;
    }
    return "";
  }
  // Waits until `times` lines contain text; false when timeout passes first.
  bool WaitFor(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(5),
               size_t times = 1) const {
    std::unique_lock lock(mu_);
    return added_.wait_for(lock, timeout, [&] { return CountLocked(text) >= times; });
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mu_);
    return lines_;
  }

 private:
  size_t CountLocked(std::string_view text) const {
    size_t n = 0;
    for (const auto& l : lines_) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  mutable std::mutex mu_;
  mutable std::condition_variable added_;
  std::vector<std::string> lines_;
};

}  // namespace vexlon::testing
