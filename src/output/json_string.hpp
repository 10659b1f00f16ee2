#pragma once
// JSON string literals as the packet records need them.
#include <string>
#include <string_view>

namespace vexlon::output {

// Appends s as a JSON string literal. " and \ are escaped, control characters
// become \b \f \n \r \t or \u00XX, and every other code point that is not
// printable (util::IsPrintable: DEL, the C1 controls, bidirectional overrides,
// zero-width characters, U+2028 and U+2029, unassigned code points) becomes
// \uXXXX (a surrogate pair above U+FFFF): legal raw in JSON, but it would act on
// a terminal showing the line, and escaped it reads back the same. Each byte
// that is not part of valid UTF-8 becomes \ufffd. <, > and & are written as
// themselves.
void AppendJSONString(std::string& out, std::string_view s);

}  // namespace vexlon::output
