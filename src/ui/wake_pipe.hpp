#pragma once
// A self-pipe: any thread (or a signal handler) writes a byte to wake a loop
// that polls the read end.
namespace vexlon::ui {

class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  bool Ok() const { return read_fd_ >= 0; }
  int ReadFd() const { return read_fd_; }
  // Async-signal-safe; a full pipe already means "wake up".
  void Wake() const;
  // Empties the pipe; true when anything was in it.
  bool Drain() const;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace vexlon::ui
