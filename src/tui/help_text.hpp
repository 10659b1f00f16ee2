#pragma once
// The fixed texts of the main page: the footer's key summary and the help page.
#include <string_view>

namespace vexlon::tui {

std::string_view FooterText();
std::string_view HelpText();

}  // namespace vexlon::tui
