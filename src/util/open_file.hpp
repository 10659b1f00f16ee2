#pragma once
// Opening files the user names for settings and dictionaries. Such a path may
// name a FIFO or a device by mistake (or by malice): open() on a FIFO waits for
// a writer, and reading a device may never end, so these are refused before
// anything can block.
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

}  // namespace vexlon::util
