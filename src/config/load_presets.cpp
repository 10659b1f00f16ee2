#include <algorithm>
#include <set>

#include "config/config_dir.hpp"
#include "config/file_config.hpp"
#include "config/file_text.hpp"
#include "config/preset.hpp"

namespace vexlon::config {

util::Result<std::vector<PresetEntry>> LoadPresets(const std::string& config_path) {
  const std::string dir = config_path.empty() ? DefaultConfigDir() : DirOf(config_path);
  const std::string presets_path = JoinPath(dir, kPresetsFileName);

  std::vector<PresetEntry> entries;
  std::set<std::string> from_presets_file;
  // A presets file that cannot be read, for whatever reason, is simply not there.
  if (auto text = ReadSettingsFile(presets_path)) {
    auto file = ParsePresetsFile(*text);
    if (!file) return util::Wrap("parsing " + presets_path, file.error());
    for (auto& [key, preset] : file->Presets) {
      from_presets_file.insert(key);
      entries.push_back(PresetEntry{key, std::move(preset)});
    }
  }

  // The configuration file's own errors are the run's to report, not ours.
  if (auto file = LoadFileConfig(config_path)) {
    for (auto& [key, preset] : file->Presets) {
      if (from_presets_file.contains(key)) continue;
      entries.push_back(PresetEntry{key, std::move(preset)});
    }
  }

  // User presets replace the built-ins entirely rather than adding to them.
  if (entries.empty()) entries = BuiltinPresets();
  std::sort(entries.begin(), entries.end(), [](const PresetEntry& a, const PresetEntry& b) { return a.Key < b.Key; });
  return entries;
}

}  // namespace vexlon::config
