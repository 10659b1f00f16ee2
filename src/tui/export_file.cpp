#include "tui/export_file.hpp"

#include <memory>

#include "output/formatter.hpp"
#include "output/writer.hpp"
#include "util/open_file.hpp"
#include "util/system_error.hpp"

namespace vexlon::tui {
namespace {

// Large enough that a million-packet export goes out in big blocks.
constexpr size_t kExportBufferSize = 1 << 20;

std::unexpected<ExportFailure> Failed(ExportStep step, util::Error error) {
  return std::unexpected(ExportFailure{step, std::move(error)});
}

}  // namespace

ExportResult WriteExport(int fd, const std::string& name, std::string_view formatter,
                         std::span<const radius::PacketRef> packets, const ExportContext& context) {
  output::FdWriter out(fd, name, kExportBufferSize);
  auto made = output::NewFormatter(formatter, out);
  if (!made) return Failed(ExportStep::Formatter, made.error());
  output::Formatter& f = **made;
  ExportScratch scratch;
  for (size_t i = 0; i < packets.size(); ++i) {
    const radius::PacketRef& p = packets[i];
    if (!p) continue;
    const output::PacketContext about = context ? context(i, *p, scratch) : output::PacketContext{};
    if (auto st = f.WritePacket(*p, about); !st) return Failed(ExportStep::Write, st.error());
  }
  // The formatter's Flush flushes the writer too.
  if (auto st = f.Flush(); !st) return Failed(ExportStep::Flush, st.error());
  return {};
}

ExportResult ExportToFile(const std::string& path, std::string_view formatter,
                          std::span<const radius::PacketRef> packets, const ExportContext& context) {
  auto fd = util::CreateFileForWriting(path);
  if (!fd) return Failed(ExportStep::Create, fd.error());
  ExportResult result = WriteExport(fd->Get(), path, formatter, packets, context);
  // Closed here rather than on destruction, where a failure cannot report.
  if (const int err = fd->Close(); err != 0 && result) {
    return Failed(ExportStep::Flush, util::SystemError("close " + path, err));
  }
  return result;
}

}  // namespace vexlon::tui
