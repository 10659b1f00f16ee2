/*
 * Loops write() over whatever is left of the bytes until nothing remains, retrying interrupted
 * calls and blocking in poll while a non-blocking descriptor is full.
 */
#include "util/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vexlon::util {

int WriteAll(int fd, std::string_view bytes) noexcept {
  const int saved_errno = errno;
  int result = 0;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n == 0) {
      result = kShortWrite;
      break;
    }
    int err = errno;
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      // A descriptor inherited in non-blocking mode: wait until it drains.
      pollfd p{fd, POLLOUT, 0};
      // A poll that a signal interrupts simply retries the write; any other poll failure ends the
      // loop with poll's errno as the result.
      if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
      err = errno;
    }
    result = err;
    break;
  }
  errno = saved_errno;
  return result;
}

}  // namespace vexlon::util
