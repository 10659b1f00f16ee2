/*
 * Buffers bytes in front of another Writer and writes them to a file descriptor in pieces that
 * cannot block for ever. FdWriter stacks a BufferedWriter over its Raw member: Write fills the
 * buffer, and a full buffer or Flush hands the bytes to Raw::Write, which writes the descriptor.
 * For a descriptor that may stall, Raw polls in 50 ms slices until the descriptor is writable or
 * the give-up time set by another thread has passed, and then writes at most PIPE_BUF bytes per
 * step. BufferedWriter keeps the first failure of the stream beneath and returns it from every
 * later call.
 */
#include "output/writer.hpp"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/system_error.hpp"
#include "util/write_all.hpp"

namespace vexlon::output {
namespace {

// Gives errors a readable destination when the caller names none, e.g. descriptor 7 becomes
// "/dev/fd/7".
std::string DefaultName(int fd) {
  switch (fd) {
    case 0:
      return "/dev/stdin";
    case 1:
      return "/dev/stdout";
    case 2:
      return "/dev/stderr";
    default:
      return "/dev/fd/" + std::to_string(fd);
  }
}

// Files, disks and the kernel's memory devices (/dev/null, /dev/zero, /dev/full:
// character major 1) take every write at once; pipes, sockets and terminals
// wait for a reader.
bool MayStall(int fd) {
  struct stat st {};
  // If the descriptor cannot be inspected it is treated as one that may stall, so its writes take
  // the waiting path.
  if (::fstat(fd, &st) != 0) return true;
  constexpr unsigned kMemoryDevices = 1;
  if (S_ISCHR(st.st_mode) && major(st.st_rdev) == kMemoryDevices) return false;
  // Any other kind, such as a pipe, socket, terminal or other character device, may stall.
  return !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
}

}  // namespace

// A requested size of 0 becomes 1, so the buffer always holds at least one byte.
BufferedWriter::BufferedWriter(Writer& under, size_t size)
    : under_(under), size_(size > 0 ? size : 1), buf_(new char[size_]) {}

util::Status BufferedWriter::Err() const {
  if (err_) return util::Fail(*err_);
  return {};
}

util::Status BufferedWriter::Write(std::string_view data) {
  if (err_) return util::Fail(*err_);
  // Example with size 8 and 5 bytes buffered: a 10-byte write copies 3 bytes, flushes, and then
  // copies the other 7. A 20-byte write copies 3 bytes, flushes, and passes the remaining 17
  // straight through because the buffer is then empty.
  while (data.size() > size_ - used_) {
    if (used_ == 0) {
      // Nothing to keep in order with: a large write need not be copied.
      auto st = under_.Write(data);
      // The failure is stored so that every later Write and Flush returns it.
      if (!st) err_ = std::make_unique<util::Error>(st.error());
      return st;
    }
    size_t n = size_ - used_;
    std::memcpy(buf_.get() + used_, data.data(), n);
    used_ += n;
    data.remove_prefix(n);
    // On failure, Flush has already recorded the sticky error; the bytes that were copied but not
    // written are lost.
    if (auto st = Flush(); !st) return st;
  }
  if (!data.empty()) {
    std::memcpy(buf_.get() + used_, data.data(), data.size());
    used_ += data.size();
  }
  return {};
}

util::Status BufferedWriter::Flush() {
  if (err_) return util::Fail(*err_);
  // An empty buffer never reaches the stream beneath.
  if (used_ == 0) return {};
  auto st = under_.Write(std::string_view(buf_.get(), used_));
  if (!st) {
    err_ = std::make_unique<util::Error>(st.error());
    return st;
  }
  // The buffer is emptied only after a successful write; after a failure the sticky error blocks
  // all further use of it.
  used_ = 0;
  return {};
}

FdWriter::Raw::Raw(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), terminal_(isatty(fd) == 1), may_stall_(MayStall(fd)) {}

bool FdWriter::Raw::WaitWritable() {
  constexpr int kSliceMs = 50;
  for (;;) {
    // The give-up time is kept as a tick count so it fits in an atomic. It is read again on each
    // slice, so GiveUpAt from another thread takes effect within about one slice. The default is
    // the clock's maximum, which never passes.
    const auto give_up = std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(give_up_at_.load(std::memory_order_relaxed)));
    if (std::chrono::steady_clock::now() >= give_up) return false;
    pollfd p{fd_, POLLOUT, 0};
    int ready = ::poll(&p, 1, kSliceMs);
    // Errors and hang-ups are for write() to report.
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
  }
}

util::Status FdWriter::Raw::Write(std::string_view data) {
  while (!data.empty()) {
    std::string_view chunk = data;
    if (may_stall_) {
      if (!WaitWritable()) return util::Fail("write " + name_ + ": output stalled");
      // A pipe that polls writable takes PIPE_BUF bytes without blocking.
      chunk = data.substr(0, PIPE_BUF);
    }
    const int err = util::WriteAll(fd_, chunk);
    // Any other nonzero result is turned into a message by util::SystemError.
    if (err == util::kShortWrite) return util::Fail("write " + name_ + ": short write");
    if (err != 0) return util::Fail(util::SystemError("write " + name_, err));
    // The data advances only after the whole piece has been written.
    data.remove_prefix(chunk.size());
  }
  return {};
}

// raw_ is declared before buffer_, so it is constructed first; buffer_ keeps a reference to it.
FdWriter::FdWriter(int fd, std::string name, size_t buffer_size)
    : raw_(fd, std::move(name)), buffer_(raw_, buffer_size) {}

FdWriter::FdWriter(int fd, size_t buffer_size) : FdWriter(fd, DefaultName(fd), buffer_size) {}

// A destructor cannot return a status, and the error also stays sticky inside buffer_.
FdWriter::~FdWriter() { (void)buffer_.Flush(); }

}  // namespace vexlon::output
