#include "config/file_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/text.hpp"

namespace vexlon::config {
namespace {

util::Error SystemError(std::string_view op, const std::string& path, int err) {
  std::string text = util::SystemErrorText(err);
  const bool missing = err == ENOENT || err == ENOTDIR;
  return util::Error(std::string(op) + " " + path + ": " + text,
                     missing ? util::ErrorKind::NotFound : util::ErrorKind::Generic);
}

std::string SizeText(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

util::Result<std::string> ReadSettingsFile(const std::string& path, size_t limit) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return util::Fail(SystemError("open", path, errno));

  std::string text;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return util::Fail(SystemError("read", path, errno));
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > limit) {
      return util::Fail("read " + path + ": file is larger than " + SizeText(limit));
    }
  }
  return text;
}

}  // namespace vexlon::config
