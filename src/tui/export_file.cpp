#include "tui/export_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "output/formatter.hpp"
#include "output/writer.hpp"
#include "util/system_error.hpp"

namespace vexlon::tui {
namespace {

// Large enough that a million-packet export goes out in big blocks.
constexpr size_t kExportBufferSize = 1 << 20;

std::unexpected<ExportFailure> Failed(ExportStep step, util::Error error) {
  return std::unexpected(ExportFailure{step, std::move(error)});
}

bool IsSymlink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

util::Result<util::UniqueFd> CreateExportFile(const std::string& path) {
  // O_NONBLOCK only for the open: a FIFO without a reader fails at once instead
  // of stopping the interface; writes block again (the writer copes either way).
  util::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666));
  if (!fd) {
    const int err = errno;
    if (err == ELOOP && IsSymlink(path)) return util::Fail("open " + path + ": refusing to follow a symbolic link");
    return util::Fail(util::SystemError("open " + path, err));
  }
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags >= 0) (void)::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

ExportResult WriteExport(int fd, const std::string& name, std::string_view formatter,
                         std::span<const radius::PacketRef> packets) {
  output::FdWriter out(fd, name, kExportBufferSize);
  auto made = output::NewFormatter(formatter, out);
  if (!made) return Failed(ExportStep::Formatter, made.error());
  output::Formatter& f = **made;
  for (const radius::PacketRef& p : packets) {
    if (!p) continue;
    if (auto st = f.WritePacket(*p); !st) return Failed(ExportStep::Write, st.error());
  }
  // The formatter's Flush flushes the writer too.
  if (auto st = f.Flush(); !st) return Failed(ExportStep::Flush, st.error());
  return {};
}

ExportResult ExportToFile(const std::string& path, std::string_view formatter,
                          std::span<const radius::PacketRef> packets) {
  auto fd = CreateExportFile(path);
  if (!fd) return Failed(ExportStep::Create, fd.error());
  ExportResult result = WriteExport(fd->Get(), path, formatter, packets);
  // Closed here rather than left to UniqueFd, whose close cannot report.
  if (::close(fd->Release()) != 0 && result) {
    return Failed(ExportStep::Flush, util::SystemError("close " + path, errno));
  }
  return result;
}

}  // namespace vexlon::tui
