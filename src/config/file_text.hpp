#pragma once
// Reading a whole settings file into memory, with a size cap: configuration
// and presets files are a few kilobytes, and a path that names /dev/zero or a
// multi-gigabyte log by mistake must not exhaust memory.
#include <cstddef>
#include <string>

#include "util/error.hpp"

namespace vexlon::config {

inline constexpr size_t kMaxSettingsFileBytes = size_t{1} << 20;  // 1 MiB

// The file's bytes. Errors read like "open <path>: permission denied" or
// "read <path>: is a directory"; a path that does not exist (ENOENT, or a
// component that is not a directory) gives an error of kind NotFound.
util::Result<std::string> ReadSettingsFile(const std::string& path, size_t limit = kMaxSettingsFileBytes);

}  // namespace vexlon::config
