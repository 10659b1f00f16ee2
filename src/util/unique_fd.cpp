#include "util/unique_fd.hpp"

#include <unistd.h>

#include <cerrno>

namespace vexlon::util {

void UniqueFd::Reset(int fd) {
  // close() is not retried on EINTR: on Linux the descriptor is gone either way,
  // and a retry could close one another thread has just been given.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  // As in Reset, not retried: the descriptor is gone whatever close returns.
  return ::close(Release()) == 0 ? 0 : errno;
}

}  // namespace vexlon::util
