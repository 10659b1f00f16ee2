#pragma once
// Sole owner of a stdio stream: closed when the owner goes, so no early return
// leaves a stream, and the descriptor under it, open.
#include <cstdio>
#include <memory>

#include "util/unique_fd.hpp"

namespace vexlon::util {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// A stream over fd that takes the descriptor over: closing the stream closes
// it. On failure nullptr with errno set, and fd closed with the argument.
UniqueFile StreamFromFd(UniqueFd fd, const char* mode);

}  // namespace vexlon::util
