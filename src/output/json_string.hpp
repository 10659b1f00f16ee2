#pragma once
// JSON string literals as the packet records need them.
#include <string>
#include <string_view>

namespace vexlon::output {

// Appends s as a JSON string literal. " and \ are escaped, control characters
// become \b \f \n \r \t or \u00XX, and so do DEL and the C1 controls (they are
// legal raw in JSON but would act on a terminal showing the line); U+2028 and
// U+2029 become \u2028 and \u2029 for JavaScript readers. Each byte that is not
// part of valid UTF-8 becomes \ufffd. <, > and & are written as themselves.
void AppendJSONString(std::string& out, std::string_view s);

}  // namespace vexlon::output
