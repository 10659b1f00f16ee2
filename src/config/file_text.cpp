/*
 * Reads a settings file whole into a string, through a descriptor owned by UniqueFd. It appends 16
 * KiB chunks until end of file and fails as soon as the text passes the limit. SizeText renders
 * that limit for the message.
 */
#include "config/file_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/open_file.hpp"
#include "util/system_error.hpp"
#include "util/unique_fd.hpp"

namespace vexlon::config {
namespace {

std::string SizeText(size_t bytes) {
  // Uses the largest unit that divides exactly: 1048576 gives "1 MiB", 2048 gives "2 KiB", and
  // 1536 stays "1536 bytes".
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

util::Result<std::string> ReadSettingsFile(const std::string& path, size_t limit) {
  auto opened = util::OpenFileForReading(path, "open " + path);
  if (!opened) return util::Fail(opened.error());
  const util::UniqueFd fd = std::move(*opened);

  std::string text;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n < 0) {
      // An interrupted read is retried rather than reported as a failure.
      if (errno == EINTR) continue;
      return util::Fail(util::SystemError("read " + path, errno));
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    // The check runs after each append, so even an endless source holds at most the limit plus one
    // chunk before the read fails.
    if (text.size() > limit) {
      return util::Fail("read " + path + ": file is larger than " + SizeText(limit));
    }
  }
  return text;
}

}  // namespace vexlon::config
