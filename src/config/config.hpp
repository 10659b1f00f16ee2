#pragma once
// The effective settings of a run: the command line, completed by the
// configuration file (which only fills what the command line left empty).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "util/duration.hpp"

namespace vexlon::config {

// How much memory the packet store may hold in packets, unless the
// configuration file says otherwise.
inline constexpr int64_t kDefaultBufferBytes = int64_t{1} << 30;  // 1 GiB
inline constexpr int64_t kDefaultMetricsLabelValues = 1000;

struct Config {
  std::string Interface;
  std::string DetailFile;
  std::string ListenAddr;
  std::string ReadFile;
  std::string Filter;
  bool Headless = false;
  std::string Format = "text";
  std::string WriteFile;
  // What --interface and --read keep: UDP ports ("1812,1813") or a BPF
  // expression; empty for the RADIUS ports.
  std::string PcapFilter;
  util::Duration Duration{0};
  std::vector<std::string> Dictionaries;
  // The shared secrets: the default, and by client address or prefix (from
  // the configuration file's secrets.overrides). Never written to a log, a
  // message or any output.
  std::string Secret;
  std::map<std::string, std::string> SecretOverrides;
  // Hidden attributes (User-Password, Tunnel-Password...) shown decrypted.
  bool RevealPasswords = false;
  std::string ConfigFile;
  // The packet store's budget in bytes (from the configuration file only).
  int64_t BufferBytes = kDefaultBufferBytes;
  // How long a request waits for its answer before it counts as unanswered,
  // and the window in which the same datagram seen twice is one capture
  // duplicate (from the configuration file only).
  util::Duration TransactionTimeout = std::chrono::seconds(10);
  util::Duration DuplicateWindow = std::chrono::milliseconds(5);
  // Where the metrics endpoint listens (--metrics, metrics::listen); empty:
  // no endpoint. How many NAS and server label values it keeps apart
  // (metrics::max_label_values).
  std::string MetricsListen;
  int64_t MetricsMaxLabelValues = kDefaultMetricsLabelValues;
};

}  // namespace vexlon::config
