#pragma once
// The manual page, vexlon(1), written from the same flag table as --help, so
// the two never disagree. The build writes it with the vexlon_man_page tool
// and installs it beside the binary.
#include <string>

namespace vexlon::app {

// The page in man(7) markup.
std::string ManPage();

}  // namespace vexlon::app
