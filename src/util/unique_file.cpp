#include "util/unique_file.hpp"

#include <cerrno>

namespace vexlon::util {

UniqueFile StreamFromFd(UniqueFd fd, const char* mode) {
  UniqueFile file(::fdopen(fd.Get(), mode));
  if (!file) {
    const int err = errno;
    fd.Reset();
    errno = err;
    return nullptr;
  }
  (void)fd.Release();  // the stream owns it now
  return file;
}

}  // namespace vexlon::util
