#pragma once
// What the export dialog offers: the four output formats with the formatter
// each uses and the extension it adds, and the default file path.
#include <array>
#include <ctime>
#include <string>
#include <string_view>

namespace vexlon::tui {

struct ExportFormat {
  std::string_view option;     // as the drop-down shows it
  std::string_view formatter;  // the name NewFormatter takes
  std::string_view extension;  // appended to the path typed
};

inline constexpr std::array<ExportFormat, 4> kExportFormats = {{
    {"JSON", "json", ".json"},
    {"CSV", "csv", ".csv"},
    {"Text", "text", ".txt"},
    {"Detail", "detail", ".detail"},
}};

// The format of a drop-down option, or nullptr.
const ExportFormat* FindExportFormat(std::string_view option);

// <dir>/vexlon-export-YYYYMMDD-HHMMSS with the local time of now; dir is
// "/tmp" when empty. No extension: the format adds it.
std::string ExportPathIn(std::string_view dir, std::time_t now);
// The default path: in TMPDIR (or /tmp), stamped with the current time.
std::string DefaultExportPath();

}  // namespace vexlon::tui
