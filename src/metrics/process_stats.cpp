/*
 * Reads the process's CPU time, memory sizes, descriptor counts and start time from /proc and the
 * descriptor limit, and writes them as six samples in the requested exposition format. StatFields
 * splits /proc/self/stat once per call, Field picks a value by its 1-based number in that line,
 * and ReadProcessStats turns clock ticks and pages into seconds and bytes. AppendProcessStats
 * reads fresh values on each call and writes nothing when the stat line cannot be parsed, while
 * the start time is passed in by the caller.
 */
#include "metrics/process_stats.hpp"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace vexlon::metrics {
namespace {

// The fields of /proc/self/stat after the command name, which may hold spaces
// and parentheses: the split is after its last ')'. Field 3 (state) is [0].
std::optional<std::vector<std::string>> StatFields() {
  std::ifstream in("/proc/self/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(close + 1));
  std::vector<std::string> fields;
  for (std::string f; rest >> f;) fields.push_back(std::move(f));
  // Field 24 is the highest one read and sits at index 21, so a line with fewer than 22 fields
  // after the name is rejected as a whole.
  if (fields.size() < 22) return std::nullopt;
  return fields;
}

double Field(const std::vector<std::string>& fields, int number) {
  // Numbering counts the pid as 1 and the name as 2, so number 14 lands at index 11; text that
  // does not parse as a number reads as 0.
  return std::strtod(fields[static_cast<size_t>(number - 3)].c_str(), nullptr);
}

double BootTime() {
  std::ifstream in("/proc/stat");
  for (std::string line; std::getline(in, line);) {
    // The number after "btime " is the boot time in Unix seconds; with no such line the result is
    // 0, and the start time is then only seconds since boot.
    if (line.starts_with("btime ")) return std::strtod(line.c_str() + 6, nullptr);
  }
  return 0;
}

double OpenFds() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  double n = 0;
  while (const dirent* e = ::readdir(dir)) {
    // Skips "." and ".." along with any other name that starts with a dot.
    if (e->d_name[0] != '.') ++n;
  }
  ::closedir(dir);
  return n - 1;  // the directory's own descriptor
}

}  // namespace

std::optional<ProcessStats> ReadProcessStats() {
  auto fields = StatFields();
  if (!fields) return std::nullopt;
  // Ticks per second convert utime and stime: 250 ticks at 100 per second give 2.5 seconds.
  const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
  const double page = static_cast<double>(::sysconf(_SC_PAGESIZE));
  ProcessStats s;
  s.cpu_seconds = (Field(*fields, 14) + Field(*fields, 15)) / ticks;  // utime + stime
  s.virtual_bytes = Field(*fields, 23);
  // Field 24 counts pages and field 23 is already in bytes, so only the resident figure is scaled
  // by the page size.
  s.resident_bytes = Field(*fields, 24) * page;
  s.open_fds = OpenFds();
  rlimit limit{};
  // When getrlimit fails, max_fds keeps its default of 0.
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) s.max_fds = static_cast<double>(limit.rlim_cur);
  return s;
}

double ProcessStartTime() {
  auto fields = StatFields();
  if (!fields) return 0;
  // Field 22 is the start in ticks after boot: 12345 ticks at 100 per second add 123.45 seconds to
  // the boot time.
  return BootTime() + Field(*fields, 22) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void AppendProcessStats(std::string& out, double start_time, Format format) {
  auto s = ReadProcessStats();
  if (!s) return;
  AppendSample(out, "process_cpu_seconds", "Total user and system CPU time spent in seconds.", Kind::Counter,
               s->cpu_seconds, format);
  AppendSample(out, "process_resident_memory_bytes", "Resident memory size in bytes.", Kind::Gauge, s->resident_bytes,
               format);
  AppendSample(out, "process_virtual_memory_bytes", "Virtual memory size in bytes.", Kind::Gauge, s->virtual_bytes,
               format);
  AppendSample(out, "process_start_time_seconds", "Start time of the process since unix epoch in seconds.", Kind::Gauge,
               start_time, format);
  AppendSample(out, "process_open_fds", "Number of open file descriptors.", Kind::Gauge, s->open_fds, format);
  AppendSample(out, "process_max_fds", "Maximum number of open file descriptors.", Kind::Gauge, s->max_fds, format);
}

}  // namespace vexlon::metrics
