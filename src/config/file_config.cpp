/*
 * Finds, loads and decodes the YAML configuration file into a FileConfig. LoadFileConfig resolves
 * the path, ReadSettingsFile fetches the text, and ParseFileConfig checks that the root is a
 * mapping. Decode then walks each section in a fixed order, starting from DefaultFileConfig so
 * absent keys keep their defaults. Each section decoder gets its entries from the shared Reader
 * and passes them, with key-to-field bindings, to DecodeFields, whose Convert overloads pick the
 * Reader conversion for each field's type. The first failing setting stops decoding, and its error
 * is returned.
 */
#include "config/file_config.hpp"

#include <sys/stat.h>

#include <array>
#include <exception>
#include <initializer_list>
#include <variant>

#include "config/config_dir.hpp"
#include "config/file_text.hpp"
#include "config/yaml_values.hpp"

namespace vexlon::config {
namespace {

using yaml::Entry;
using yaml::KeyPath;
using yaml::Reader;

// The overload is chosen by the type of the unused pointer argument, which lets the generic lambda
// in DecodeFields dispatch on whichever type the variant holds.
util::Result<std::string> Convert(Reader& r, const YAML::Node& node, const std::string& path, std::string*) {
  return r.String(node, path);
}
util::Result<bool> Convert(Reader& r, const YAML::Node& node, const std::string& path, bool*) {
  return r.Bool(node, path);
}
util::Result<int64_t> Convert(Reader& r, const YAML::Node& node, const std::string& path, int64_t*) {
  return r.Int(node, path);
}
util::Result<std::vector<std::string>> Convert(Reader& r, const YAML::Node& node, const std::string& path,
                                               std::vector<std::string>*) {
  return r.StringList(node, path);
}

// One setting of a record: its key and the field it fills.
struct Field {
  std::string_view key;
  // Points straight into the caller's record or into a local. A new field type needs both a
  // variant alternative and a matching Convert overload.
  std::variant<std::string*, bool*, int64_t*, std::vector<std::string>*> target;
};

// Fills each field whose key is present and not null; the others keep what
// they hold, which is how the defaults fill absent keys.
util::Status DecodeFields(Reader& r, const std::vector<Entry>& entries, std::string_view section,
                          std::initializer_list<Field> fields) {
  for (const Field& f : fields) {
    const Entry* e = yaml::Find(entries, f.key);
    // A key written with no value counts as absent: it neither fails nor clears the default
    // already in the field.
    if (e == nullptr || yaml::IsNullValue(e->value)) continue;
    const std::string path = KeyPath(section, f.key);
    util::Status st = std::visit(
        [&](auto* out) -> util::Status {
          auto value = Convert(r, e->value, path, out);
          // A failed conversion returns before the assignment, so the field keeps its earlier
          // value.
          if (!value) return util::Fail(value.error());
          *out = std::move(*value);
          return {};
        },
        f.target);
    if (!st) return st;
  }
  return {};
}

// The mapping under key (no entries when the key is absent or null).
util::Result<std::vector<Entry>> Section(Reader& r, const std::vector<Entry>& entries, std::string_view parent,
                                         std::string_view key) {
  const Entry* e = yaml::Find(entries, key);
  // An absent section gives no entries and leaves every field at its default. A present value of
  // another kind is left to Reader::Mapping to accept or refuse.
  if (e == nullptr) return std::vector<Entry>{};
  return r.Mapping(e->value, KeyPath(parent, key));
}

util::Status DecodeCapture(Reader& r, const std::vector<Entry>& root, CaptureConfig& out) {
  auto s = Section(r, root, "", "capture");
  if (!s) return util::Fail(s.error());
  return DecodeFields(r, *s, "capture",
                      {{"interface", &out.Interface},
                       {"detail_file", &out.DetailFile},
                       {"listen", &out.ListenAddr},
                       {"pcap_filter", &out.PcapFilter}});
}

util::Status DecodeSecrets(Reader& r, const std::vector<Entry>& root, SecretsConfig& out) {
  auto s = Section(r, root, "", "secrets");
  if (!s) return util::Fail(s.error());
  if (auto st = DecodeFields(r, *s, "secrets", {{"default", &out.Default}}); !st) return st;
  auto overrides = Section(r, *s, "secrets", "overrides");
  if (!overrides) return util::Fail(overrides.error());
  for (const Entry& e : *overrides) {
    if (yaml::IsNullValue(e.value)) continue;  // a key without a value is absent
    // The path passes "secrets::overrides" as the section, so a message names the full nesting
    // down to the client key.
    auto v = r.String(e.value, KeyPath("secrets::overrides", e.key));
    if (!v) return util::Fail(v.error());
    out.Overrides[e.key] = std::move(*v);
  }
  return {};
}

util::Status DecodeBuffer(Reader& r, const std::vector<Entry>& root, BufferConfig& out) {
  auto s = Section(r, root, "", "buffer");
  if (!s) return util::Fail(s.error());
  return DecodeFields(r, *s, "buffer",
                      {{"max_packets", &out.MaxPackets},
                       {"max_bytes", &out.MaxBytes},
                       {"persist", &out.Persist},
                       {"persist_path", &out.PersistPath},
                       {"retention", &out.Retention}});
}

util::Status DecodeDisplay(Reader& r, const std::vector<Entry>& root, DisplayConfig& out) {
  auto s = Section(r, root, "", "display");
  if (!s) return util::Fail(s.error());
  return DecodeFields(r, *s, "display",
                      {{"columns", &out.Columns},
                       {"timestamp_format", &out.TimestampFormat},
                       {"colour", &out.Colour},
                       {"utf8_borders", &out.UTF8Borders},
                       {"mouse", &out.Mouse}});
}

// Durations as people write them ("10s", "500ms"); zero or negative is refused.
util::Status DecodeTransactions(Reader& r, const std::vector<Entry>& root, TransactionsConfig& out) {
  auto s = Section(r, root, "", "transactions");
  if (!s) return util::Fail(s.error());
  std::string timeout;
  std::string window;
  // Both settings are read as strings so the duration text can be parsed here. An empty string
  // means the key was absent or null, and the existing value stays.
  auto st = DecodeFields(r, *s, "transactions", {{"timeout", &timeout}, {"duplicate_window", &window}});
  if (!st) return st;
  const std::pair<const std::string*, util::Duration*> fields[] = {{&timeout, &out.Timeout},
                                                                   {&window, &out.DuplicateWindow}};
  const char* names[] = {"transactions::timeout", "transactions::duplicate_window"};
  // fields and names are parallel arrays: entry i of one belongs with entry i of the other.
  for (size_t i = 0; i < 2; ++i) {
    if (fields[i].first->empty()) continue;
    auto d = util::ParseDuration(*fields[i].first);
    if (!d) return util::Wrap(names[i], d.error());
    // MergeWithCLI treats a non-positive duration as unset, so accepting "0s" would silently
    // ignore the user's value. Zero and negative values are refused instead.
    if (d->count() <= 0) return util::Fail(std::string(names[i]) + ": must be positive");
    *fields[i].second = *d;
  }
  return {};
}

util::Status DecodePresets(Reader& r, const std::vector<Entry>& root, std::map<std::string, Preset>& out) {
  auto s = Section(r, root, "", "presets");
  if (!s) return util::Fail(s.error());
  for (const Entry& e : *s) {
    // A preset key with no value is skipped rather than stored as an empty preset.
    if (yaml::IsNullValue(e.value)) continue;
    const std::string path = KeyPath("presets", e.key);
    auto fields = r.Mapping(e.value, path);
    if (!fields) return util::Fail(fields.error());
    // Each preset starts empty, so a missing name, filter or description stays "".
    Preset p;
    auto st =
        DecodeFields(r, *fields, path, {{"name", &p.Name}, {"filter", &p.Filter}, {"description", &p.Description}});
    if (!st) return st;
    out[e.key] = std::move(p);
  }
  return {};
}

util::Status DecodeMetrics(Reader& r, const std::vector<Entry>& root, MetricsConfig& out) {
  auto s = Section(r, root, "", "metrics");
  if (!s) return util::Fail(s.error());
  auto st = DecodeFields(r, *s, "metrics", {{"listen", &out.Listen}, {"max_label_values", &out.MaxLabelValues}});
  if (!st) return st;
  // Zero passes and leaves the built-in default in place after merging; only negative values are
  // refused.
  if (out.MaxLabelValues < 0) return util::Fail("metrics::max_label_values: must not be negative");
  return {};
}

// Sections are decoded in this fixed order. When several are bad, the reported error is the first
// in this order, not the first in the file.
util::Status Decode(Reader& r, const std::vector<Entry>& root, FileConfig& out) {
  if (auto st = DecodeCapture(r, root, out.Capture); !st) return st;
  if (auto st = DecodeSecrets(r, root, out.Secrets); !st) return st;
  if (auto st = DecodeFields(r, root, "", {{"dictionaries", &out.Dictionaries}}); !st) return st;
  if (auto st = DecodeBuffer(r, root, out.Buffer); !st) return st;
  if (auto st = DecodeDisplay(r, root, out.Display); !st) return st;
  if (auto st = DecodeTransactions(r, root, out.Transactions); !st) return st;
  if (auto st = DecodeMetrics(r, root, out.Metrics); !st) return st;
  return DecodePresets(r, root, out.Presets);
}

// A search candidate counts when it exists and is not a directory; a name
// that cannot even be examined counts as absent.
bool IsCandidate(const std::string& path) {
  struct stat st {};
  // A stat failure of any kind yields false, including a missing file, denied permission or a name
  // that is too long. stat follows symlinks, so a link to a regular file counts.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

FileConfig DefaultFileConfig() {
  // Everything not set below stays zero or empty, as in the bare FileConfig that LoadFileConfig
  // returns when there is no directory.
  FileConfig fc;
  fc.Buffer.MaxPackets = 1000000;
  fc.Buffer.MaxBytes = kDefaultBufferBytes;
  fc.Display.Colour = true;
  fc.Display.UTF8Borders = true;
  fc.Display.Mouse = true;
  fc.Display.TimestampFormat = std::string(kDefaultTimestampFormat);
  return fc;
}

std::string FindConfigFile(const std::string& dir) {
  // Every extension is read as YAML; the list only decides which name wins.
  static constexpr std::array<std::string_view, 12> kExtensions = {
      "json", "toml", "yaml", "yml", "properties", "props", "prop", "hcl", "tfvars", "dotenv", "env", "ini"};
  // The first existing name wins. For example, with both config.toml and config.yaml present,
  // config.toml is chosen, although both would be read as YAML.
  for (std::string_view ext : kExtensions) {
    std::string candidate = JoinPath(dir, "config." + std::string(ext));
    if (IsCandidate(candidate)) return candidate;
  }
  std::string bare = JoinPath(dir, "config");
  return IsCandidate(bare) ? bare : "";
}

util::Result<FileConfig> ParseFileConfig(std::string_view text) {
  auto doc = yaml::ParseDocument(text);
  if (!doc) return util::Wrap("reading config", doc.error());
  try {
    Reader reader(yaml::KeyCase::Fold);
    // The document must be a mapping of settings with distinct keys; like a
    // syntax error, anything else means the file could not be read as one.
    auto root = reader.Mapping(*doc, "");
    // The "yaml: " prefix makes a root that is not a mapping read like a syntax error, under
    // "reading config".
    if (!root) return util::Wrap("reading config", util::Error("yaml: " + root.error().Message()));
    FileConfig fc = DefaultFileConfig();
    // Decode errors are wrapped as "parsing config", which keeps bad values apart from unreadable
    // text.
    if (auto st = Decode(reader, *root, fc); !st) return util::Wrap("parsing config", st.error());
    return fc;
  } catch (const std::exception&) {
    // Node accessors only throw on misuse; should one do so, its message might
    // quote the file, so it is not passed on.
    return util::Fail("parsing config: the settings cannot be decoded");
  }
}

util::Result<FileConfig> LoadFileConfig(const std::string& path) {
  std::string file = path;
  if (file.empty()) {
    std::string dir = DefaultConfigDir();
    // Without HOME nothing is searched, and the result is an all-empty FileConfig, not the
    // defaults; the two results compare unequal.
    if (dir.empty()) return FileConfig{};
    file = FindConfigFile(dir);
    // A configuration directory that holds no candidate file is normal and gives the defaults.
    if (file.empty()) return DefaultFileConfig();
  }
  auto text = ReadSettingsFile(file);
  if (!text) {
    // A missing file gives the defaults instead of an error, even when the path was named
    // explicitly. Only other read failures are reported.
    if (text.error().Kind() == util::ErrorKind::NotFound) return DefaultFileConfig();
    return util::Wrap("reading config", text.error());
  }
  return ParseFileConfig(*text);
}

}  // namespace vexlon::config
