#pragma once
// Writing a whole byte string to a descriptor. Safe in a signal handler: it
// allocates nothing and uses only async-signal-safe calls.
#include <string_view>

namespace vexlon::util {

// What WriteAll returns when write() accepted no byte and reported no error.
inline constexpr int kShortWrite = -1;

// Writes every byte of bytes to fd, retrying after EINTR and waiting for a
// non-blocking descriptor to drain on EAGAIN. Returns 0 when all was written,
// else the errno of the failed write (or kShortWrite); what was written before
// a failure stays written. errno itself is left as it was.
int WriteAll(int fd, std::string_view bytes) noexcept;

}  // namespace vexlon::util
