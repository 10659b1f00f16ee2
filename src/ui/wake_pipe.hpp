#pragma once
// A self-pipe: any thread (or a signal handler) writes a byte to wake a loop
// that polls the read end.
#include "util/unique_fd.hpp"

namespace vexlon::ui {

class WakePipe {
 public:
  WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  bool Ok() const { return read_fd_.Valid(); }
  int ReadFd() const { return read_fd_.Get(); }
  // Async-signal-safe; a full pipe already means "wake up".
  void Wake() const;
  // Empties the pipe; true when anything was in it.
  bool Drain() const;

 private:
  util::UniqueFd read_fd_;
  util::UniqueFd write_fd_;
};

}  // namespace vexlon::ui
