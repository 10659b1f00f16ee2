#pragma once
// The process's own figures, as every Prometheus client library exposes them
// (process_cpu_seconds_total, process_resident_memory_bytes and the rest), read
// from /proc at each scrape.
#include <optional>
#include <string>

#include "metrics/exposition.hpp"

namespace vexlon::metrics {

struct ProcessStats {
  double cpu_seconds = 0;
  double resident_bytes = 0;
  double virtual_bytes = 0;
  double open_fds = 0;
  double max_fds = 0;
};

// None when /proc cannot be read.
std::optional<ProcessStats> ReadProcessStats();
// When the process started, in Unix seconds (0 when unknown).
double ProcessStartTime();
void AppendProcessStats(std::string& out, double start_time, Format format);

}  // namespace vexlon::metrics
