#pragma once
// Opening files the user names: settings and dictionaries to read, exports and
// captures to write. Such a path may name a FIFO or a device by mistake (or by
// malice): open() on a FIFO waits for the other side, and reading a device may
// never end, so these are refused before anything can block.
#include <string>
#include <string_view>

#include "util/error.hpp"
#include "util/unique_fd.hpp"

namespace vexlon::util {

// A read-only, blocking descriptor for path, opened without ever waiting.
// Regular files and directories are opened (reading a directory fails with
// EISDIR, which callers report); anything else fails with "<context>: not a
// regular file". Other failures are SystemError(context, errno).
Result<UniqueFd> OpenFileForReading(const std::string& path, std::string_view context);

// A write-only, blocking descriptor for path, created or emptied. Written files
// often sit in shared directories such as /tmp, so a symbolic link at the path
// is never followed ("open <path>: refusing to follow a symbolic link"), and a
// FIFO without a reader fails at once instead of waiting. Other failures are
// SystemError("open <path>", errno).
Result<UniqueFd> CreateFileForWriting(const std::string& path);

}  // namespace vexlon::util
