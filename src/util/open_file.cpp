/*
 * Opens paths the user names without ever blocking in open(). O_NONBLOCK is set only for the open
 * and cleared once the descriptor is known to be usable. Reading checks the type with fstat on the
 * opened descriptor, so the check and the read concern the same file. Writing refuses symbolic
 * links through O_NOFOLLOW.
 */
#include "util/open_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "util/system_error.hpp"

namespace vexlon::util {

Result<UniqueFd> OpenFileForReading(const std::string& path, std::string_view context) {
  int raw;
  do {
    // O_NONBLOCK stops open() from waiting for a writer on a FIFO; EINTR retries.
    raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) return Fail(SystemError(context, errno));
  UniqueFd fd(raw);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return Fail(SystemError(context, errno));
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return Fail(std::string(context) + ": not a regular file");
  // Regular files never block; the flag only kept open() from waiting.
  ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

Result<UniqueFd> CreateFileForWriting(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666));
  if (!fd) {
    // Saved before lstat, which may overwrite errno.
    const int err = errno;
    struct stat st {};
    // ELOOP can also come from links higher up the path; only a link at the path itself gets this
    // message.
    if (err == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      return Fail("open " + path + ": refusing to follow a symbolic link");
    }
    return Fail(SystemError("open " + path, err));
  }
  // O_NONBLOCK only kept open() from waiting; writes block again.
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags >= 0) (void)::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace vexlon::util
