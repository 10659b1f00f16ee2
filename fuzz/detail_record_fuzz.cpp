// Feeds arbitrary text to the detail record parser with the built-in
// dictionaries loaded: the input's lines are one record, and every line is
// also tried as a header and as a date. Nothing may crash or read out of
// bounds, and the parser that remembers dictionary answers between records
// must give exactly what a fresh one gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "capture/detail_record.hpp"
#include "capture/detail_timestamp.hpp"
#include "radius/embedded.hpp"

namespace {

std::string Describe(const vexlon::radius::Packet& p) {
  std::string out = std::to_string(p.Code()) + " " + p.Time().RFC3339Nano() + " " + vexlon::util::AddrText(p.SrcIP()) +
                    ":" + std::to_string(p.SrcPort()) + " " + vexlon::util::AddrText(p.DstIP()) + ":" +
                    std::to_string(p.DstPort()) + "\n";
  for (const auto& a : p.Attributes()) {
    out.append(a.Name());
    out += '|';
    out += std::to_string(static_cast<int>(a.DataType())) + "|" + std::to_string(a.Type()) + "|" +
           std::to_string(a.VendorID()) + "|" + std::to_string(a.IntegerVal()) + "|";
    a.AppendStringValue(out);
    out += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto dict = vexlon::radius::LoadEmbeddedDictionaries();
  static vexlon::capture::DetailRecordParser remembering(*dict);

  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    lines.push_back(line);
    if (vexlon::capture::IsTimestampLine(line)) (void)vexlon::capture::ParseDetailTimestamp(line).RFC3339Nano();
    (void)vexlon::capture::ParseDetailDate(line);
    start = end + 1;
  }

  const auto time = vexlon::util::Timestamp::UTC(0);
  auto fresh = vexlon::capture::ParseDetailRecord(lines, time, *dict);
  auto again = remembering.Parse(lines, time);
  if (fresh.has_value() != again.has_value()) std::abort();
  if (fresh && Describe(**fresh) != Describe(**again)) std::abort();
  return 0;
}
