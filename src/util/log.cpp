#include "util/log.hpp"

#include <unistd.h>

#include <mutex>
#include <new>

#include "util/printable.hpp"
#include "util/text.hpp"
#include "util/time.hpp"
#include "util/write_all.hpp"

namespace vexlon::util::log {
namespace {

std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
std::function<void(std::string_view)>& Sink() {
  static std::function<void(std::string_view)> s;
  return s;
}
std::function<void()>& Observer() {
  static std::function<void()> o;
  return o;
}

const char* LevelWord(Level level) {
  switch (level) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warn: return "WARN";
    case Level::Error: return "ERROR";
  }
  return "INFO";
}

bool NeedsQuoting(std::string_view v) {
  if (v.empty()) return true;
  for (size_t i = 0; i < v.size();) {
    auto b = static_cast<unsigned char>(v[i]);
    if (b == ' ' || b == '=' || b == '"') return true;
    int32_t cp = DecodeUTF8(v, i);
    if (cp < 0 || !IsPrintable(static_cast<char32_t>(cp))) return true;
  }
  return false;
}

}  // namespace

std::string FormatLine(Level level, std::string_view message, std::span<const Attr> attrs) {
  std::string line = Timestamp::Now().LogStamp();
  line += ' ';
  line += LevelWord(level);
  line += ' ';
  line += message;
  for (const auto& [key, value] : attrs) {
    line += ' ';
    line += key;
    line += '=';
    if (NeedsQuoting(value)) {
      AppendQuoted(line, value);
    } else {
      line += value;
    }
  }
  return line;
}

void Write(Level level, std::string_view message, std::span<const Attr> attrs) {
  if (level < Level::Info) return;
  // Out of memory, a line is lost rather than the process: the caller may be
  // a task whose exception would end everything.
  std::string line;
  try {
    line = FormatLine(level, message, attrs);
    line += '\n';
  } catch (const std::bad_alloc&) {
    return;
  }
  std::lock_guard lock(Mutex());
  if (Sink()) {
    Sink()(std::string_view(line).substr(0, line.size() - 1));
    return;
  }
  WriteAll(STDERR_FILENO, line);
  if (Observer()) Observer()();
}

void SetSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(Mutex());
  Sink() = std::move(sink);
}

void SetWriteObserver(std::function<void()> observer) {
  std::lock_guard lock(Mutex());
  Observer() = std::move(observer);
}

}  // namespace vexlon::util::log
