#pragma once
// Errors from failed system calls, worded alike everywhere: "<context>: <reason>"
// with the operating system's reason in lower case ("open /etc/x: permission denied").
#include <string_view>

#include "util/error.hpp"

namespace vexlon::util {

// An error for errno value err. Its kind is NotFound when err says a path does
// not exist (ENOENT, or ENOTDIR for a path through something that is not a
// directory), so callers can treat a missing file as absent.
Error SystemError(std::string_view context, int err);
// The same without context: the reason alone, for a caller that wraps it.
Error SystemError(int err);

}  // namespace vexlon::util
