#include "app/display_settings.hpp"

namespace vexlon::app {

util::Result<tui::DisplayOptions> DisplayFrom(const config::DisplayConfig& display, const radius::Dictionary& dict,
                                              const char* no_color) {
  tui::DisplayOptions options;
  auto columns = tui::ResolvePacketColumns(display.Columns, dict);
  if (!columns) return util::Fail(columns.error());
  options.columns = std::move(*columns);
  // An empty layout would leave the column blank: the usual clock instead.
  if (!display.TimestampFormat.empty()) options.timestamp_layout = display.TimestampFormat;
  options.colour = display.Colour && (no_color == nullptr || *no_color == '\0');
  options.mouse = display.Mouse;
  return options;
}

}  // namespace vexlon::app
