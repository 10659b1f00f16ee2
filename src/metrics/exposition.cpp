#include "metrics/exposition.hpp"

#include <fmt/format.h>

#include <vector>

namespace vexlon::metrics {
namespace {

std::string_view TypeWord(Kind kind) {
  switch (kind) {
    case Kind::Counter:
      return "counter";
    case Kind::Gauge:
      return "gauge";
    case Kind::Histogram:
      return "histogram";
  }
  return "untyped";
}

// Help text escapes only backslash and line feed.
void AppendHelp(std::string& out, std::string_view help) {
  for (char c : help) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
}

void AppendHeader(std::string& out, std::string_view name, std::string_view help, Kind kind, Format format) {
  // 0.0.4 names a counter family as its samples are named; OpenMetrics
  // without the suffix.
  const bool total = kind == Kind::Counter && format == Format::Text;
  out += "# HELP ";
  out += name;
  if (total) out += "_total";
  out += ' ';
  AppendHelp(out, help);
  out += "\n# TYPE ";
  out += name;
  if (total) out += "_total";
  out += ' ';
  out += TypeWord(kind);
  out += '\n';
}

void AppendLabels(std::string& out, const std::string& labels, std::string_view extra = {}) {
  if (labels.empty() && extra.empty()) return;
  out += '{';
  out += labels;
  if (!extra.empty()) {
    if (!labels.empty()) out += ',';
    out += extra;
  }
  out += '}';
}

void AppendValue(std::string& out, uint64_t v) {
  const fmt::format_int text(v);
  out.append(text.data(), text.size());
}

void AppendDouble(std::string& out, double v) { fmt::format_to(std::back_inserter(out), "{}", v); }

}  // namespace

Format FormatFor(std::string_view accept) {
  return accept.find("application/openmetrics-text") != std::string_view::npos ? Format::OpenMetrics : Format::Text;
}

std::string_view ContentType(Format format) {
  return format == Format::OpenMetrics ? "application/openmetrics-text; version=1.0.0; charset=utf-8"
                                       : "text/plain; version=0.0.4; charset=utf-8";
}

void AppendFamily(std::string& out, const Family& family, Format format) {
  const FamilyInfo& info = family.Info();
  AppendHeader(out, info.name, info.help, info.kind, format);
  const size_t n = family.Published();
  if (info.kind != Kind::Histogram) {
    for (size_t i = 0; i < n; ++i) {
      const Series& s = family.At(i);
      out += info.name;
      if (info.kind == Kind::Counter) out += "_total";
      AppendLabels(out, s.Labels());
      out += ' ';
      AppendValue(out, s.Get());
      out += '\n';
    }
    return;
  }
  // The bucket labels, written once per scrape.
  std::vector<std::string> le;
  le.reserve(info.bounds.size() + 1);
  for (double bound : info.bounds) le.push_back(fmt::format("le=\"{}\"", bound));
  le.emplace_back("le=\"+Inf\"");
  for (size_t i = 0; i < n; ++i) {
    const Series& s = family.At(i);
    auto cells = s.Cells();
    // Cumulative, and the count is the last bucket's: the three always agree
    // even while the writer counts.
    uint64_t cumulative = 0;
    for (size_t b = 0; b < le.size(); ++b) {
      cumulative += cells[b].load(std::memory_order_relaxed);
      out += info.name;
      out += "_bucket";
      AppendLabels(out, s.Labels(), le[b]);
      out += ' ';
      AppendValue(out, cumulative);
      out += '\n';
    }
    out += info.name;
    out += "_sum";
    AppendLabels(out, s.Labels());
    out += ' ';
    AppendDouble(out, static_cast<double>(cells[le.size()].load(std::memory_order_relaxed)) / info.sum_unit);
    out += '\n';
    out += info.name;
    out += "_count";
    AppendLabels(out, s.Labels());
    out += ' ';
    AppendValue(out, cumulative);
    out += '\n';
  }
}

void AppendSample(std::string& out, std::string_view name, std::string_view help, Kind kind, double value,
                  Format format) {
  AppendHeader(out, name, help, kind, format);
  out += name;
  if (kind == Kind::Counter) out += "_total";
  out += ' ';
  AppendDouble(out, value);
  out += '\n';
}

void AppendEnd(std::string& out, Format format) {
  if (format == Format::OpenMetrics) out += "# EOF\n";
}

}  // namespace vexlon::metrics
