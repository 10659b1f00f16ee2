#pragma once
// How many terminal columns a code point takes.
namespace vexlon::ui {

// 1 or 2 for printable characters, 0 for combining marks and other zero-width
// characters, -1 for control characters, unassigned and other non-printable
// code points. Independent of the process's locale.
int CharWidth(char32_t cp);

}  // namespace vexlon::ui
