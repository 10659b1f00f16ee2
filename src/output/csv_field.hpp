#pragma once
// CSV fields in the common dialect (RFC 4180 quoting, comma separator).
#include <string>
#include <string_view>

namespace vexlon::output {

// A field is quoted when it holds a comma, a double quote, CR or LF, when it
// starts with white space (which readers tend to trim), or when it is exactly
// "\." (which PostgreSQL's COPY reads as the end of the data). Empty fields are
// never quoted.
bool CSVFieldNeedsQuotes(std::string_view field);
// The field, quoted when needed, with double quotes doubled inside quotes.
void AppendCSVField(std::string& out, std::string_view field);

}  // namespace vexlon::output
