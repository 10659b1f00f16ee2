#pragma once
// The text a scraper reads: Prometheus's text format 0.0.4, or OpenMetrics
// 1.0 when the scraper's Accept header asks for it (Prometheus itself does).
// The two differ in how a counter family is named (OpenMetrics drops
// "_total" from the family, keeps it on the sample) and in the closing
// "# EOF" line.
#include <span>
#include <string>
#include <string_view>

#include "metrics/family.hpp"

namespace vexlon::metrics {

enum class Format : uint8_t { Text, OpenMetrics };

Format FormatFor(std::string_view accept);
std::string_view ContentType(Format format);

// Appends every family with its HELP and TYPE lines and its series as they
// are now. Reads only atomics: a writer is never held up.
void AppendFamily(std::string& out, const Family& family, Format format);
// One series-less sample family (a gauge or counter the reader computes
// itself, such as the process's figures).
void AppendSample(std::string& out, std::string_view name, std::string_view help, Kind kind, double value,
                  Format format);
void AppendEnd(std::string& out, Format format);

}  // namespace vexlon::metrics
