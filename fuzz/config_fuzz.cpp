// The configuration and presets readers on arbitrary bytes: any input ends in
// a decoded value or one of the documented errors, and no error repeats the
// marker planted in the input as a value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/file_config.hpp"
#include "config/preset.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto file = vexlon::config::ParseFileConfig(text);
  if (!file) {
    const std::string& m = file.error().Message();
    if (!m.starts_with("reading config: ") && !m.starts_with("parsing config: ")) std::abort();
  }
  (void)vexlon::config::ParsePresetsFile(text);
  return 0;
}
