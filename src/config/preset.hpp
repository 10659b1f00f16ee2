#pragma once
// Filter presets: named filter expressions the user applies in one keystroke.
// They come from filters.yaml in the configuration directory and from the
// presets section of the configuration file; with neither, a built-in set.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace vexlon::config {

struct Preset {
  std::string Name;
  std::string Filter;       // applied as typed
  std::string Description;  // may be empty
  friend bool operator==(const Preset&, const Preset&) = default;
};

// A preset together with the key it is stored under.
struct PresetEntry {
  std::string Key;
  config::Preset Preset;
  friend bool operator==(const PresetEntry&, const PresetEntry&) = default;
};

// The root of filters.yaml: a "presets" mapping from key to preset. Its keys
// are matched exactly, unlike the configuration file's.
struct PresetsFile {
  std::map<std::string, config::Preset> Presets;
};

inline constexpr std::string_view kPresetsFileName = "filters.yaml";

// The six presets offered when the user has none, in their stored order.
const std::vector<PresetEntry>& BuiltinPresets();

// Reads the text of a presets file. Keys other than presets, name, filter and
// description are ignored; a value of the wrong kind or a repeated key is an
// error that says where, not what the value is.
util::Result<PresetsFile> ParsePresetsFile(std::string_view text);

// The presets to offer, sorted by key in byte order. The presets file
// (filters.yaml beside config_path, or in the default configuration directory
// when config_path is empty, or in the working directory when there is none)
// wins over the configuration file's presets on equal keys; when neither has
// any, the built-ins. An unreadable presets file and a failing configuration
// file are passed over; a presets file that does not parse fails the whole
// call with "parsing <path>: ...".
util::Result<std::vector<PresetEntry>> LoadPresets(const std::string& config_path);

}  // namespace vexlon::config
