#pragma once
// Which code points may reach a terminal as they are. One table, made from the
// Unicode character database (printable_table.cpp, gen_printable_table.py),
// decides for every text the program shows: quoted messages, log lines, the
// output formats and the widget layer. Everything else is shown as a visible
// escape: controls, format characters (bidirectional overrides and isolates,
// zero-width characters), line and paragraph separators, space separators
// other than the ASCII blank, private-use, surrogate and unassigned code points.
#include <cstddef>
#include <cstdint>

namespace vexlon::util {

bool IsPrintable(char32_t cp);

namespace detail {
struct CodePointRange {
  uint32_t lo, hi;
};
extern const CodePointRange kNotPrintableRanges[];
extern const size_t kNotPrintableRangesSize;
}  // namespace detail

}  // namespace vexlon::util
