#include "util/log.hpp"

#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <new>
#include <utility>

#include "util/mutex.hpp"
#include "util/printable.hpp"
#include "util/text.hpp"
#include "util/time.hpp"
#include "util/write_all.hpp"

namespace vexlon::util::log {
namespace {

using Sink = std::function<void(std::string_view)>;
using Observer = std::function<void()>;

// The logger's shared state. Its lock makes each line whole and keeps lines
// in order; nothing but the write of a line runs under it.
struct Logger {
  Mutex mu;
  Sink sink GUARDED_BY(mu);
  // Shared, so a writer takes a copy under the lock without allocating and
  // calls it after letting go.
  std::shared_ptr<const Observer> observer GUARDED_BY(mu);
  int observers_running GUARDED_BY(mu) = 0;  // calls under way, outside the lock
  std::condition_variable_any observers_done;
};

Logger& TheLogger() {
  static Logger logger;
  return logger;
}

// Set while this thread runs the observer: a line it logs calls no observer
// again (a repaint that logs would repaint forever).
thread_local bool t_in_observer = false;

// One call of the observer, counted while it runs so that replacing the
// observer can wait for it, however the call ends.
class ObserverCall {
 public:
  explicit ObserverCall(Logger& logger) : logger_(logger) { t_in_observer = true; }
  ~ObserverCall() {
    t_in_observer = false;
    {
      MutexLock lock(logger_.mu);
      --logger_.observers_running;
    }
    logger_.observers_done.notify_all();
  }
  ObserverCall(const ObserverCall&) = delete;
  ObserverCall& operator=(const ObserverCall&) = delete;

 private:
  Logger& logger_;
};

const char* LevelWord(Level level) {
  switch (level) {
    case Level::Debug:
      return "DEBUG";
    case Level::Info:
      return "INFO";
    case Level::Warn:
      return "WARN";
    case Level::Error:
      return "ERROR";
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
  Logger& logger = TheLogger();
  std::shared_ptr<const Observer> observer;
  {
    MutexLock lock(logger.mu);
    // A sink (tests) takes the line in place of standard error, in order and
    // one line at a time, as the terminal would.
    if (logger.sink) {
      logger.sink(std::string_view(line).substr(0, line.size() - 1));
      return;
    }
    WriteAll(STDERR_FILENO, line);
    if (!logger.observer || t_in_observer) return;
    observer = logger.observer;
    ++logger.observers_running;
  }
  // Outside the lock: the observer calls into the interface, whose threads
  // log too.
  ObserverCall call(logger);
  (*observer)();
}

void SetSink(std::function<void(std::string_view)> sink) {
  Logger& logger = TheLogger();
  Sink old;  // destroyed after the lock is let go
  MutexLock lock(logger.mu);
  old = std::exchange(logger.sink, std::move(sink));
}

void SetWriteObserver(std::function<void()> observer) {
  auto next = observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr;
  Logger& logger = TheLogger();
  std::shared_ptr<const Observer> old;  // destroyed after the lock is let go
  MutexLock lock(logger.mu);
  old = std::exchange(logger.observer, std::move(next));
  // Whoever replaces the observer may free what the old one uses as soon as
  // this returns: calls already under way end first (but for the one this
  // thread is making, if it is the observer that replaces itself).
  const int own = t_in_observer ? 1 : 0;
  lock.Wait(logger.observers_done, {}, [&] {
    logger.mu.AssertHeld();
    return logger.observers_running <= own;
  });
}

}  // namespace vexlon::util::log
