#pragma once
// Sole owner of a file descriptor: closes it when destroyed or reset, so no
// early return can leak one.
#include <utility>

namespace vexlon::util {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  explicit operator bool() const { return Valid(); }

  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(fd_, -1); }
  // Closes the held descriptor (if any) and holds fd instead.
  void Reset(int fd = -1);
  // Closes the descriptor now and says how that went: 0, or the errno of the
  // failed close. A file system may report a failed write only here, so a
  // file that was written is closed this way; Reset cannot report.
  int Close();

 private:
  int fd_ = -1;
};

}  // namespace vexlon::util
