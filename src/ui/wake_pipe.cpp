/*
 * Opens a non-blocking, close-on-exec pipe. Wake writes one byte and Drain reads until the pipe is
 * empty. If pipe2 fails, both ends stay invalid and Wake and Drain do nothing.
 */
#include "ui/wake_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vexlon::ui {

WakePipe::WakePipe() {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    read_fd_.Reset(fds[0]);
    write_fd_.Reset(fds[1]);
  }
}

void WakePipe::Wake() const {
  if (!write_fd_) return;
  // errno is restored so that a call from a signal handler leaves the interrupted code's errno
  // unchanged.
  int saved = errno;
  char b = 1;
  [[maybe_unused]] ssize_t n = ::write(write_fd_.Get(), &b, 1);
  errno = saved;
}

bool WakePipe::Drain() const {
  bool any = false;
  char buf[256];
  while (read_fd_) {
    ssize_t n = ::read(read_fd_.Get(), buf, sizeof buf);
    if (n > 0) {
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The loop stops at end of file, at EAGAIN once the pipe is empty, or at any other error.
    break;
  }
  return any;
}

}  // namespace vexlon::ui
