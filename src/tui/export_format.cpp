#include "tui/export_format.hpp"

#include <cstdlib>
#include <filesystem>

namespace vexlon::tui {

const ExportFormat* FindExportFormat(std::string_view option) {
  for (const ExportFormat& f : kExportFormats) {
    if (f.option == option) return &f;
  }
  return nullptr;
}

std::string ExportPathIn(std::string_view dir, std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  const size_t n = std::strftime(name, sizeof name, "vexlon-export-%Y%m%d-%H%M%S", &local);
  const std::filesystem::path base(dir.empty() ? std::string_view("/tmp") : dir);
  return (base / std::string_view(name, n)).lexically_normal().string();
}

std::string DefaultExportPath() {
  const char* tmpdir = std::getenv("TMPDIR");
  return ExportPathIn(tmpdir != nullptr ? tmpdir : "", std::time(nullptr));
}

}  // namespace vexlon::tui
