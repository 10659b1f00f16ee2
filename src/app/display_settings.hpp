#pragma once
// How the interface looks, from the configuration file's display section and
// the environment: the packet table's columns (checked against the
// dictionaries, so a misspelt one stops the run at startup), the TIME layout,
// colour (off with display.colour: false or a non-empty NO_COLOR, the
// convention of https://no-color.org) and mouse reports.
#include <string_view>

#include "config/file_config.hpp"
#include "radius/dictionary.hpp"
#include "tui/app.hpp"
#include "util/error.hpp"

namespace vexlon::app {

// no_color is the value of NO_COLOR, or null when it is unset.
util::Result<tui::DisplayOptions> DisplayFrom(const config::DisplayConfig& display, const radius::Dictionary& dict,
                                              const char* no_color);

}  // namespace vexlon::app
