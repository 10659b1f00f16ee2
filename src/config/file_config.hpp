#pragma once
// The optional YAML configuration file (~/.config/vexlon/config.yaml or the
// file named by --config) and how it completes the command-line settings.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "config/preset.hpp"
#include "util/error.hpp"

namespace vexlon::config {

struct CaptureConfig {
  std::string Interface;   // capture::interface
  std::string DetailFile;  // capture::detail_file
  std::string ListenAddr;  // capture::listen
  std::string PcapFilter;  // capture::pcap_filter
  friend bool operator==(const CaptureConfig&, const CaptureConfig&) = default;
};

// Shared secrets are stored but never used, and never written anywhere.
struct SecretsConfig {
  std::string Default;                           // secrets::default
  std::map<std::string, std::string> Overrides;  // secrets::overrides, keys lower-cased
  friend bool operator==(const SecretsConfig&, const SecretsConfig&) = default;
};

// Read and checked. Only MaxBytes is used: the packet store's capacity in
// packets is fixed.
struct BufferConfig {
  int64_t MaxPackets = 0;   // buffer::max_packets
  bool Persist = false;     // buffer::persist
  std::string PersistPath;  // buffer::persist_path
  std::string Retention;    // buffer::retention
  int64_t MaxBytes = 0;     // buffer::max_bytes: the store's memory budget
  friend bool operator==(const BufferConfig&, const BufferConfig&) = default;
};

// How the interface looks. UTF8Borders is read and checked, but nothing uses it.
struct DisplayConfig {
  std::vector<std::string> Columns;  // display::columns: the packet table's, in order
  std::string TimestampFormat;       // display::timestamp_format: the TIME column's layout
  bool Colour = false;               // display::colour
  bool UTF8Borders = false;          // display::utf8_borders
  bool Mouse = false;                // display::mouse: clicks and the wheel
  friend bool operator==(const DisplayConfig&, const DisplayConfig&) = default;
};

// Request and answer pairing: how long a request waits for its answer, and
// how close together two copies of one datagram count as one seen twice.
struct TransactionsConfig {
  util::Duration Timeout{0};          // transactions::timeout ("10s"); 0: the default
  util::Duration DuplicateWindow{0};  // transactions::duplicate_window ("5ms"); 0: the default
  friend bool operator==(const TransactionsConfig&, const TransactionsConfig&) = default;
};

// The Prometheus endpoint.
struct MetricsConfig {
  std::string Listen;          // metrics::listen ("127.0.0.1:9812")
  int64_t MaxLabelValues = 0;  // metrics::max_label_values; 0: the default
  friend bool operator==(const MetricsConfig&, const MetricsConfig&) = default;
};

// A value-initialised FileConfig is the "no configuration directory" result:
// every field zero or empty, not even the defaults.
struct FileConfig {
  CaptureConfig Capture;
  SecretsConfig Secrets;
  std::vector<std::string> Dictionaries;
  BufferConfig Buffer;
  DisplayConfig Display;
  TransactionsConfig Transactions;
  MetricsConfig Metrics;
  std::map<std::string, config::Preset> Presets;  // keys lower-cased
  friend bool operator==(const FileConfig&, const FileConfig&) = default;
};

// Layout of hh:mm:ss.mmm in the reference-time notation (15:04:05 is the
// reference clock): the default of display::timestamp_format.
inline constexpr std::string_view kDefaultTimestampFormat = "15:04:05.000";

// The defaults that fill absent keys: buffer::max_packets 1000000,
// buffer::max_bytes kDefaultBufferBytes,
// display::colour true, display::utf8_borders true, display::mouse true and
// display::timestamp_format kDefaultTimestampFormat; everything else empty.
FileConfig DefaultFileConfig();

// The file a search of dir finds: config.json, .toml, .yaml, .yml,
// .properties, .props, .prop, .hcl, .tfvars, .dotenv, .env, .ini, then config
// without extension; the first that exists and is not a directory. "" if none.
std::string FindConfigFile(const std::string& dir);

// Decodes the text of a configuration file (always as YAML), the defaults
// filling absent keys. Keys are matched without regard to case and kept
// lower-cased; a boolean accepts "true"/"1" strings, a string accepts numbers,
// a list accepts one comma-separated string. Errors: "reading config: ..." for
// text that is not a YAML mapping, "parsing config: ..." for a value that
// cannot be converted.
util::Result<FileConfig> ParseFileConfig(std::string_view text);

// Loads path, or with an empty path the file FindConfigFile finds in
// DefaultConfigDir(). No configuration directory: an empty FileConfig. No
// file (or a path that does not exist): DefaultFileConfig(). Other failures:
// "reading config: ..." (unreadable, a directory, too large, not YAML) or
// "parsing config: ...".
util::Result<FileConfig> LoadFileConfig(const std::string& path);

// Completes settings from the file: each of Interface, DetailFile, ListenAddr,
// PcapFilter and Secret is taken from the file only when the command line
// left it empty, and the file's dictionaries are appended after the command
// line's; buffer::max_bytes, when positive, becomes the store's budget, and
// the transactions settings, when set, the tracker's. A null file changes
// nothing.
void MergeWithCLI(Config& settings, const FileConfig* file);

}  // namespace vexlon::config
