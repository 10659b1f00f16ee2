/*
 * Renders metric families as scrape text. AppendHeader writes the HELP and TYPE lines, and Lines
 * writes sample lines straight into the output buffer. AppendFamily writes one line per series for
 * a counter or gauge. For a histogram, it writes cumulative bucket lines, then the sum and the
 * count. AppendSample covers a single computed value, and AppendEnd closes the text. A caller
 * picks the format with FormatFor and sends ContentType's header with it.
 */
#include "metrics/exposition.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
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
  // Reached only for a value outside the enum's three kinds.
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

// Uses fmt's shortest round-trip form, so 0.5 prints as 0.5.
void AppendDouble(std::string& out, double v) { fmt::format_to(std::back_inserter(out), "{}", v); }

// Sample lines written straight into the text's storage, grown ahead of each
// line: a scrape of a thousand NAS is some hundred thousand lines, and
// appending piece by piece cost more than the reading.
class Lines {
 public:
  // Writing starts at the text's current end. The destructor trims the storage Room grew ahead
  // back to the bytes written, so the string must not be appended to elsewhere while a Lines
  // lives.
  explicit Lines(std::string& out) : out_(out), used_(out.size()) {}
  ~Lines() { out_.resize(used_); }
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  void Sample(std::string_view name, std::string_view labels, std::string_view extra, uint64_t value) {
    const fmt::format_int text(value);
    // The 5 extra bytes are the opening brace, the comma between labels and extra, the closing
    // brace, the space and the line feed.
    char* p = Room(name.size() + labels.size() + extra.size() + text.size() + 5);
    p = Put(p, name);
    p = PutLabels(p, labels, extra);
    *p++ = ' ';
    p = Put(p, {text.data(), text.size()});
    *p++ = '\n';
    used_ = static_cast<size_t>(p - out_.data());
  }
  void Sample(std::string_view name, std::string_view labels, std::string_view extra, double value) {
    char text[32];
    // format_to_n stops at 32 bytes, but its size counts what the whole number would need, so the
    // view is cut to what was actually written.
    const auto written = fmt::format_to_n(text, sizeof text, "{}", value);
    const std::string_view number(text, std::min(written.size, sizeof text));
    char* p = Room(name.size() + labels.size() + extra.size() + number.size() + 5);
    p = Put(p, name);
    p = PutLabels(p, labels, extra);
    *p++ = ' ';
    p = Put(p, number);
    *p++ = '\n';
    used_ = static_cast<size_t>(p - out_.data());
  }

 private:
  // Grown without filling: every byte up to used_ is written before it is read.
  char* Room(size_t n) {
    if (used_ + n > out_.size()) {
      // Doubling keeps growth amortized over many lines; the 4096 spare bytes spare the first
      // small lines a regrowth each.
      const size_t size = std::max(out_.size() * 2, used_ + n + 4096);
      out_.resize_and_overwrite(size, [](char*, size_t k) { return k; });
    }
    return out_.data() + used_;
  }
  static char* Put(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
  }
  static char* PutLabels(char* p, std::string_view labels, std::string_view extra) {
    if (labels.empty() && extra.empty()) return p;
    *p++ = '{';
    p = Put(p, labels);
    if (!extra.empty()) {
      if (!labels.empty()) *p++ = ',';
      p = Put(p, extra);
    }
    *p++ = '}';
    return p;
  }

  std::string& out_;
  size_t used_;
};

}  // namespace

Format FormatFor(std::string_view accept) {
  // Any Accept header naming the OpenMetrics type selects it, whatever else it lists; otherwise
  // the text is 0.0.4.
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
    // Counter samples keep _total in both formats; only the header lines differ.
    const std::string name = info.kind == Kind::Counter ? info.name + "_total" : info.name;
    Lines lines(out);
    for (size_t i = 0; i < n; ++i) {
      const Series& s = family.At(i);
      lines.Sample(name, s.Labels(), {}, s.Get());
    }
    return;
  }
  // The bucket labels, written once per scrape.
  std::vector<std::string> le;
  le.reserve(info.bounds.size() + 1);
  // Each bound is printed in fmt's shortest form, so 0.005 becomes le="0.005"; +Inf names the last
  // bucket, above every bound.
  for (double bound : info.bounds) le.push_back(fmt::format("le=\"{}\"", bound));
  le.emplace_back("le=\"+Inf\"");
  const std::string bucket = info.name + "_bucket";
  const std::string count = info.name + "_count";
  const std::string sum = info.name + "_sum";
  Lines lines(out);
  for (size_t i = 0; i < n; ++i) {
    const Series& s = family.At(i);
    auto cells = s.Cells();
    // Cumulative, and the count is the last bucket's: the three always agree
    // even while the writer counts.
    uint64_t cumulative = 0;
    for (size_t b = 0; b < le.size(); ++b) {
      cumulative += cells[b].load(std::memory_order_relaxed);
      lines.Sample(bucket, s.Labels(), le[b], cumulative);
    }
    lines.Sample(sum, s.Labels(), {},
                 static_cast<double>(cells[le.size()].load(std::memory_order_relaxed)) / info.sum_unit);
    lines.Sample(count, s.Labels(), {}, cumulative);
  }
}

void AppendSample(std::string& out, std::string_view name, std::string_view help, Kind kind, double value,
                  Format format) {
  AppendHeader(out, name, help, kind, format);
  out += name;
  // As with a family's samples, a counter sample always carries _total.
  if (kind == Kind::Counter) out += "_total";
  out += ' ';
  AppendDouble(out, value);
  out += '\n';
}

void AppendEnd(std::string& out, Format format) {
  // Only OpenMetrics ends with # EOF; 0.0.4 text simply ends.
  if (format == Format::OpenMetrics) out += "# EOF\n";
}

}  // namespace vexlon::metrics
