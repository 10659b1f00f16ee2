#pragma once
// The program's one logger: "YYYY/MM/DD HH:MM:SS LEVEL message key=value ..." on
// standard error. DEBUG lines are dropped. Thread-safe.
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vexlon::util::log {

enum class Level { Debug, Info, Warn, Error };

using Attr = std::pair<std::string_view, std::string_view>;

void Write(Level level, std::string_view message, std::span<const Attr> attrs);
inline void Write(Level level, std::string_view message, std::initializer_list<Attr> attrs = {}) {
  Write(level, message, std::span<const Attr>(attrs.begin(), attrs.size()));
}
inline void Debug(std::string_view m, std::initializer_list<Attr> a = {}) { Write(Level::Debug, m, a); }
inline void Info(std::string_view m, std::initializer_list<Attr> a = {}) { Write(Level::Info, m, a); }
inline void Warn(std::string_view m, std::initializer_list<Attr> a = {}) { Write(Level::Warn, m, a); }
inline void Error(std::string_view m, std::initializer_list<Attr> a = {}) { Write(Level::Error, m, a); }

// The formatted line (without the trailing line end), for tests.
std::string FormatLine(Level level, std::string_view message, std::span<const Attr> attrs);
inline std::string FormatLine(Level level, std::string_view message, std::initializer_list<Attr> attrs) {
  return FormatLine(level, message, std::span<const Attr>(attrs.begin(), attrs.size()));
}

// Redirects lines to a sink (tests) or, with nullptr, back to standard error.
void SetSink(std::function<void(std::string_view line)> sink);
// Called after every line written to standard error: the interactive interface
// uses it to repaint the screen the line has disturbed.
void SetWriteObserver(std::function<void()> observer);

}  // namespace vexlon::util::log
