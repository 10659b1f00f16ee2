/*
 * Parses the capture-filter setting into either a deduplicated list of UDP ports or a whole BPF
 * expression, and turns that back into the kernel filter a live capture compiles. The default
 * constructor starts from the RADIUS ports. Parse keeps them for a blank setting, replaces them
 * with the parsed list, or clears them when it stores an expression.
 */
#include "capture/capture_selection.hpp"

#include <fmt/format.h>

#include <charconv>

#include "util/text.hpp"

namespace vexlon::capture {

CaptureSelection::CaptureSelection() {
  for (uint16_t p : kRadiusPorts) {
    ports_.push_back(p);
    port_set_.set(p);
  }
}

util::Result<CaptureSelection> CaptureSelection::Parse(std::string_view setting) {
  CaptureSelection s;
  const size_t first = setting.find_first_not_of(" \t");
  if (first == std::string_view::npos) return s;
  // Only digits, commas, spaces and tabs make a port list; any other character, as in "udp port
  // 1812", makes the whole setting an expression.
  const bool port_list = setting.find_first_not_of("0123456789, \t") == std::string_view::npos;
  if (!port_list) {
    s.ports_.clear();
    s.port_set_.reset();
    s.expression_ = std::string(setting.substr(first));
    return s;
  }
  s.ports_.clear();
  s.port_set_.reset();
  size_t start = 0;
  // The loop runs once past the last comma, so "1812," yields an empty final item and fails as an
  // invalid port.
  while (start <= setting.size()) {
    size_t comma = setting.find(',', start);
    if (comma == std::string_view::npos) comma = setting.size();
    std::string_view item = setting.substr(start, comma - start);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    unsigned port = 0;
    auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), port);
    // The end check rejects an item with inner spaces such as "18 12"; 0 and numbers above 65535
    // are refused too.
    if (item.empty() || ec != std::errc() || end != item.data() + item.size() || port == 0 || port > 65535) {
      return util::Fail(
          fmt::format("invalid port {} in the capture filter {}", util::Quote(item), util::Quote(setting)));
    }
    // A repeated port is kept once, at its first place in the order.
    if (!s.port_set_.test(port)) {
      s.ports_.push_back(static_cast<uint16_t>(port));
      s.port_set_.set(port);
    }
    start = comma + 1;
  }
  return s;
}

std::string CaptureSelection::KernelFilter(bool with_vlan) const {
  if (IsExpression()) return expression_;
  std::string ports;
  for (uint16_t p : ports_) {
    if (!ports.empty()) ports += " or ";
    ports += fmt::format("port {}", p);
  }
  // IPv4 fragments after the first have a non-zero offset; IPv6 fragments carry
  // a fragment header (next header 44) right after the fixed header.
  const std::string plain =
      fmt::format("(udp and ({})) or (ip and ip[6:2] & 0x1fff != 0) or (ip6 and ip6[6] == 44)", ports);
  if (!with_vlan) return plain;
  // Matches untagged traffic, one VLAN tag, or a tag inside a tag, each with the same plain
  // filter.
  return fmt::format("({0}) or (vlan and (({0}) or (vlan and ({0}))))", plain);
}

}  // namespace vexlon::capture
