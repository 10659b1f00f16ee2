#pragma once
// The dictionary files built into the executable (generated at build time).
#include <string_view>
#include <vector>

namespace vexlon::radius {

struct EmbeddedFile {
  std::string_view name;  // file name, e.g. "dictionary.rfc2865"
  std::string_view data;  // the file's bytes
};

// Every embedded file, sorted by name.
const std::vector<EmbeddedFile>& EmbeddedDictionaryFiles();

}  // namespace vexlon::radius
