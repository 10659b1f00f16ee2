/*
 * Parses the text of a presets file into a PresetsFile. ParsePresetsFile checks that the root is a
 * mapping, finds the presets key using exact case, and passes each entry to DecodePreset, which
 * reads the three string fields. ReaderError prefixes every Reader error with "yaml: ", and any
 * exception becomes one fixed message.
 */
#include <exception>

#include "config/preset.hpp"
#include "config/yaml_values.hpp"

namespace vexlon::config {
namespace {

util::Error ReaderError(const util::Error& e) { return util::Error("yaml: " + e.Message()); }

// name, filter and description of one preset; a null preset is all empty.
util::Result<Preset> DecodePreset(yaml::Reader& r, const YAML::Node& node, const std::string& path) {
  auto fields = r.Mapping(node, path);
  if (!fields) return util::Fail(fields.error());
  Preset p;
  struct Target {
    std::string_view key;
    std::string* out;
  };
  for (const Target& t :
       {Target{"name", &p.Name}, Target{"filter", &p.Filter}, Target{"description", &p.Description}}) {
    const yaml::Entry* e = yaml::Find(*fields, t.key);
    // Unlike in the configuration file, a field with a null value is not skipped here but is
    // passed to Reader::String.
    if (e == nullptr) continue;
    auto v = r.String(e->value, yaml::KeyPath(path, t.key));
    if (!v) return util::Fail(v.error());
    *t.out = std::move(*v);
  }
  return p;
}

}  // namespace

util::Result<PresetsFile> ParsePresetsFile(std::string_view text) {
  auto doc = yaml::ParseDocument(text);
  if (!doc) return util::Fail(doc.error());
  try {
    yaml::Reader reader(yaml::KeyCase::Exact);
    PresetsFile file;
    auto root = reader.Mapping(*doc, "");
    if (!root) return util::Fail(ReaderError(root.error()));
    const yaml::Entry* presets = yaml::Find(*root, "presets");
    // With no presets key the result is an empty file, and LoadPresets falls through to its other
    // sources.
    if (presets == nullptr) return file;
    auto entries = reader.Mapping(presets->value, "presets");
    if (!entries) return util::Fail(ReaderError(entries.error()));
    for (auto& e : *entries) {
      auto p = DecodePreset(reader, e.value, yaml::KeyPath("presets", e.key));
      if (!p) return util::Fail(ReaderError(p.error()));
      // Keys are kept exactly as written, so "Foo" and "foo" are two separate presets.
      file.Presets[e.key] = std::move(*p);
    }
    return file;
  } catch (const std::exception&) {
    // The fixed text keeps out of the error any file content an exception message might quote.
    return util::Fail("yaml: the presets cannot be decoded");
  }
}

}  // namespace vexlon::config
