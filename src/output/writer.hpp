#pragma once
// Byte streams the formatters write to.
//
// Formatters never close and never own their stream. A stream may buffer: then
// what a formatter wrote reaches its destination only at the stream's Flush (or
// when its buffer fills), and so may a write error. Formatter::Flush flushes the
// stream too, so a caller that flushes the formatter whenever it runs out of
// packets gets each packet out at once and still writes a flood in large blocks,
// and sees a failing destination (a reader that went away) at that flush.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace vexlon::output {

class Writer {
 public:
  virtual ~Writer() = default;

  // Writes all of data or fails; what was written before a failure stays written.
  virtual util::Status Write(std::string_view data) = 0;
  // Pushes buffered bytes to the destination. Unbuffered streams succeed at once.
  virtual util::Status Flush() { return {}; }
  // Whether the bytes end up on a terminal, where packet contents must not
  // arrive as raw control characters.
  virtual bool IsTerminal() const { return false; }
};

// A buffer in front of another stream, flushed when full; the first error of the
// stream beneath sticks and is returned by every later Write and Flush (the bytes
// behind it are lost, so going on would only write a torn record). Writes larger
// than the buffer go straight through when nothing is buffered.
// Flush writes the buffer out but does not flush the stream beneath.
class BufferedWriter final : public Writer {
 public:
  BufferedWriter(Writer& under, size_t size);
  ~BufferedWriter() override = default;
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  util::Status Write(std::string_view data) override;
  util::Status Flush() override;
  bool IsTerminal() const override { return under_.IsTerminal(); }

  size_t Buffered() const { return used_; }
  size_t Size() const { return size_; }
  // The sticky error, or success.
  util::Status Err() const;

 private:
  Writer& under_;
  size_t size_;
  size_t used_ = 0;
  std::unique_ptr<char[]> buf_;
  std::unique_ptr<util::Error> err_;
};

// A file descriptor behind a buffer (standard output for the headless run, an
// export file for the interface). Errors read "write <name>: <reason>", as in
// "write /dev/stdout: broken pipe"; a reader that has gone away is reported as
// such an error (the process ignores SIGPIPE) rather than ending the process.
// The descriptor is never closed here. The destructor writes out what is still
// buffered, ignoring errors: call Flush to see them.
//
// A reader that stops reading (a stalled pager, a stopped process at the other
// end of a pipe) makes writes wait, which is right while the run goes on; but a
// stopping run must not wait for it for ever. GiveUpAt sets the moment after
// which a write that cannot go on fails ("write <name>: output stalled") and
// what it held is dropped.
class FdWriter final : public Writer {
 public:
  static constexpr size_t kDefaultBufferSize = 64 * 1024;

  // name is what errors call the destination ("/dev/stdout", the export path).
  FdWriter(int fd, std::string name, size_t buffer_size = kDefaultBufferSize);
  // Named /dev/stdin, /dev/stdout, /dev/stderr or /dev/fd/<fd>.
  explicit FdWriter(int fd, size_t buffer_size = kDefaultBufferSize);
  ~FdWriter() override;
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;

  util::Status Write(std::string_view data) override { return buffer_.Write(data); }
  util::Status Flush() override { return buffer_.Flush(); }
  bool IsTerminal() const override { return raw_.IsTerminal(); }

  size_t Buffered() const { return buffer_.Buffered(); }
  const std::string& Name() const { return raw_.Name(); }

  // May be called from any thread, also while another one writes.
  void GiveUpAt(std::chrono::steady_clock::time_point when) { raw_.GiveUpAt(when); }

 private:
  // Unbuffered writes to the descriptor: whole writes, retried on EINTR and
  // waited out on EAGAIN.
  class Raw final : public Writer {
   public:
    Raw(int fd, std::string name);
    util::Status Write(std::string_view data) override;
    bool IsTerminal() const override { return terminal_; }
    const std::string& Name() const { return name_; }
    void GiveUpAt(std::chrono::steady_clock::time_point when) {
      give_up_at_.store(when.time_since_epoch().count(), std::memory_order_relaxed);
    }

   private:
    // Waits until the descriptor takes more; false once the give-up time has
    // passed.
    bool WaitWritable();

    int fd_;
    std::string name_;
    bool terminal_;
    // A file or block device never stalls; anything else (a pipe, a terminal,
    // a socket) is written in pieces it is known to take without blocking.
    bool may_stall_;
    std::atomic<std::chrono::steady_clock::rep> give_up_at_{
        std::chrono::steady_clock::time_point::max().time_since_epoch().count()};
  };

  Raw raw_;
  BufferedWriter buffer_;
};

// Collects everything written in memory.
class StringWriter final : public Writer {
 public:
  util::Status Write(std::string_view data) override {
    out_.append(data);
    return {};
  }
  const std::string& Str() const { return out_; }
  void Clear() { out_.clear(); }

 private:
  std::string out_;
};

}  // namespace vexlon::output
