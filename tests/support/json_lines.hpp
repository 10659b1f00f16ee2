#pragma once
// Reading the executable's JSON lines output back in tests. Header-only: the
// support sources are listed one by one.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace vexlon::testing {

// Every line of text that starts a JSON object, parsed (a line that does not
// parse becomes a discarded value, which no expectation matches).
inline std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> records;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '{') records.push_back(nlohmann::json::parse(line, nullptr, false));
  }
  return records;
}

// The display text of a JSON attribute value: integers without a name are numbers.
inline std::string Shown(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  return v.dump();
}

}  // namespace vexlon::testing
