#include "capture/detail_tail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "util/system_error.hpp"

namespace vexlon::capture {
namespace {

// Without blocking: open() of a FIFO would wait for a writer, and a read of
// an idle one would wait for data, where the follower must keep seeing stops.
util::UniqueFd OpenForReading(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return util::UniqueFd(fd);
}

}  // namespace

util::Status TailReader::Open(const std::string& path) {
  Close();
  path_ = path;
  util::UniqueFd fd = OpenForReading(path);
  if (!fd) return std::unexpected(util::SystemError("open " + path, errno));
  fd_ = std::move(fd);
  struct stat st {};
  if (::fstat(fd_.Get(), &st) == 0) {
    regular_ = S_ISREG(st.st_mode);
    dev_ = st.st_dev;
    ino_ = st.st_ino;
  }
  return {};
}

util::Status TailReader::SeekToEnd() {
  off_t end = ::lseek(fd_.Get(), 0, SEEK_END);
  if (end < 0) return std::unexpected(util::SystemError("seek " + path_, errno));
  position_ = static_cast<uint64_t>(end);
  return {};
}

void TailReader::Close() {
  fd_.Reset();
  next_fd_.Reset();
  DropBuffered();
}

void TailReader::DropBuffered() {
  begin_ = end_ = 0;
  carry_.clear();
  line_in_carry_ = false;
  discarding_ = false;
}

TailReader::Outcome TailReader::Next(std::string_view& line, util::Error& error, const std::stop_token& stop) {
  if (line_in_carry_) {
    carry_.clear();
    line_in_carry_ = false;
  }
  for (;;) {
    if (begin_ < end_) {
      const char* start = buf_ + begin_;
      size_t avail = end_ - begin_;
      const auto* lf = static_cast<const char*>(std::memchr(start, '\n', avail));
      if (lf == nullptr) {
        // The writer has not finished this line (or it spans reads): keep it.
        if (!discarding_) {
          carry_.append(start, avail);
          if (carry_.size() > kMaxLineLength) {
            carry_.clear();
            discarding_ = true;
          }
        }
        begin_ = end_;
        continue;
      }
      size_t len = static_cast<size_t>(lf - start);
      begin_ += len + 1;
      if (discarding_) {
        discarding_ = false;
        continue;
      }
      if (carry_.empty()) {
        line = std::string_view(start, len);
      } else {
        carry_.append(start, len);
        if (carry_.size() > kMaxLineLength) {
          carry_.clear();
          continue;
        }
        line = carry_;
        line_in_carry_ = true;
      }
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
      return Outcome::kLine;
    }

    // A file can hold gigabytes without a line end (or be endless, such as
    // /dev/zero): the stop is looked at before every read.
    if (stop.stop_requested()) return Outcome::kStopped;
    ssize_t n = ::read(fd_.Get(), buf_, sizeof buf_);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return Outcome::kEndOfFile;  // an idle FIFO
      error = util::SystemError("read " + path_, errno);
      return Outcome::kError;
    }
    if (n == 0) {
      if (next_fd_ && SwitchToNext()) continue;
      return Outcome::kEndOfFile;
    }
    position_ += static_cast<uint64_t>(n);
    begin_ = 0;
    end_ = static_cast<size_t>(n);
  }
}

bool TailReader::SwitchToNext() {
  struct stat st {};
  if (::fstat(next_fd_.Get(), &st) != 0) {
    next_fd_.Reset();
    return false;
  }
  fd_ = std::move(next_fd_);
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  regular_ = S_ISREG(st.st_mode);
  position_ = 0;
  // A line the old file left unfinished is never completed.
  DropBuffered();
  return true;
}

TailReader::Change TailReader::Recheck() {
  if (!fd_ || !regular_) return Change::kNone;
  struct stat st {};
  if (::fstat(fd_.Get(), &st) == 0 && static_cast<uint64_t>(st.st_size) < position_) {
    if (::lseek(fd_.Get(), 0, SEEK_SET) == 0) {
      position_ = 0;
      DropBuffered();
      return Change::kTruncated;
    }
  }
  if (next_fd_) return Change::kNone;
  struct stat at_path {};
  if (::stat(path_.c_str(), &at_path) != 0 || !S_ISREG(at_path.st_mode)) return Change::kNone;
  if (at_path.st_dev == dev_ && at_path.st_ino == ino_) return Change::kNone;
  next_fd_ = OpenForReading(path_);
  return next_fd_ ? Change::kReplaced : Change::kNone;
}

}  // namespace vexlon::capture
