/*
 * Parses the argument list against one fixed table of flags, and the same table feeds the help
 * text. ParseCommandLine reads the arguments in order. It resolves long forms (--name=value,
 * --name value, a bare bool) and groups of one-letter shorthands, and hands each value to Apply,
 * which converts it and stores it in the settings or sets the action. Arguments that are not
 * flags, and everything after "--", become positional. The first failure stops parsing and is
 * returned. Flags sorts a copy of the table by name, and HelpText lays that copy out in two
 * aligned columns.
 */
#include "app/command_line.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "app/build_info.hpp"
#include "util/duration.hpp"
#include "util/text.hpp"

namespace vexlon::app {
namespace {

// The kind decides whether a value is needed: only Bool may stand bare. It also gives the value
// word shown in the help.
enum class Kind { String, Bool, Duration, StringList };

struct Flag {
  const char* name;
  char shorthand;  // 0 when none
  Kind kind;
  const char* help;
  const char* default_text;  // shown in the help when not empty
};

// Definition order; the help lists them sorted by name.
constexpr Flag kFlags[] = {
    {"interface", 'i', Kind::String, "Network interface for live packet capture", ""},
    {"detail", 0, Kind::String, "FreeRADIUS detail file to tail", ""},
    {"listen", 0, Kind::String, "UDP address to receive mirrored RADIUS packets (e.g. :1900)", ""},
    {"read", 0, Kind::String, "Read from pcap or .vxcap file", ""},
    {"filter", 'f', Kind::String, "Filter expression", ""},
    {"headless", 0, Kind::Bool, "Non-interactive mode (stdout output, no TUI)", ""},
    {"format", 0, Kind::String, "Output format for headless mode: text, json, csv, detail", "\"text\""},
    {"write", 0, Kind::String, "Write captured packets to file", ""},
    {"pcap-filter", 0, Kind::String,
     "Traffic --interface and --read keep: UDP ports (e.g. 1812,1813) or a BPF expression (default: RADIUS ports)", ""},
    {"duration", 0, Kind::Duration, "Capture duration (e.g. 30s, 5m)", ""},
    {"dictionary", 0, Kind::StringList, "Additional dictionary files to load", ""},
    {"secret", 0, Kind::String, "Default RADIUS shared secret", ""},
    {"reveal-passwords", 0, Kind::Bool, "Show hidden attributes (User-Password, Tunnel-Password) decrypted", ""},
    {"config", 0, Kind::String, "Config file path (default: ~/.config/vexlon/config.yaml)", ""},
    {"metrics", 0, Kind::String, "Serve Prometheus metrics at http://ADDR/metrics (e.g. 127.0.0.1:9812)", ""},
    {"help", 'h', Kind::Bool, "help for vexlon", ""},
    {"version", 'v', Kind::Bool, "version for vexlon", ""},
};

// The name must match in full, so a prefix such as "--inter" is reported as an unknown flag.
const Flag* FindLong(std::string_view name) {
  for (const auto& f : kFlags) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

const Flag* FindShort(char c) {
  for (const auto& f : kFlags) {
    if (f.shorthand == c) return &f;
  }
  return nullptr;
}

// Bool has an empty word, so its help line shows no value placeholder.
const char* TypeWord(Kind k) {
  switch (k) {
    case Kind::String:
      return "string";
    case Kind::Duration:
      return "duration";
    case Kind::StringList:
      return "strings";
    case Kind::Bool:
      return "";
  }
  return "";
}

// Only these twelve spellings are accepted. Anything else, such as "yes", fails, and the message
// quotes the value.
util::Result<bool> ParseBool(std::string_view v) {
  static constexpr std::string_view kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::string_view kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  if (std::find(std::begin(kTrue), std::end(kTrue), v) != std::end(kTrue)) return true;
  if (std::find(std::begin(kFalse), std::end(kFalse), v) != std::end(kFalse)) return false;
  return util::Fail("strconv.ParseBool: parsing " + util::Quote(v) + ": invalid syntax");
}

// Stores one flag's value; `value` is empty for a bool flag given bare.
util::Status Apply(Command& cmd, const Flag& flag, std::string_view value, bool bare) {
  // The message always uses the long name, even when the flag was given as a shorthand.
  auto invalid = [&](const util::Error& e) {
    return util::Fail(
        fmt::format("invalid argument {} for \"--{}\" flag: {}", util::Quote(value), flag.name, e.Message()));
  };
  config::Config& s = cmd.settings;
  std::string_view name = flag.name;
  // A bare bool means true. Help is never replaced by Version, so "-hv" and "-vh" both end in
  // Help. A later "--help=false" does not clear a Help action that was already set.
  if (flag.kind == Kind::Bool) {
    bool on = true;
    if (!bare) {
      auto parsed = ParseBool(value);
      if (!parsed) return invalid(parsed.error());
      on = *parsed;
    }
    if (name == "headless") s.Headless = on;
    if (name == "reveal-passwords") s.RevealPasswords = on;
    if (name == "help" && on) cmd.action = Command::Action::Help;
    if (name == "version" && on && cmd.action != Command::Action::Help) cmd.action = Command::Action::Version;
    return {};
  }
  // Each occurrence overwrites the previous one, so the last --duration given wins.
  if (flag.kind == Kind::Duration) {
    auto d = util::ParseDuration(value);
    if (!d) return invalid(d.error());
    s.Duration = *d;
    return {};
  }
  if (flag.kind == Kind::StringList) {
    // Each occurrence may carry several comma-separated paths; order is kept.
    size_t start = 0;
    // An empty value adds nothing. "a.dict,,b.dict" adds three entries, the middle one empty. When
    // no comma remains, substr clamps the length and takes the rest of the value.
    if (value.empty()) return {};
    while (true) {
      size_t comma = value.find(',', start);
      s.Dictionaries.emplace_back(value.substr(start, comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    return {};
  }
  // The remaining flags are all plain strings, and a repeated flag overwrites its earlier value.
  std::string v(value);
  if (name == "interface")
    s.Interface = v;
  else if (name == "detail")
    s.DetailFile = v;
  else if (name == "listen")
    s.ListenAddr = v;
  else if (name == "read")
    s.ReadFile = v;
  else if (name == "filter")
    s.Filter = v;
  else if (name == "format")
    s.Format = v;
  else if (name == "write")
    s.WriteFile = v;
  else if (name == "pcap-filter")
    s.PcapFilter = v;
  else if (name == "secret")
    s.Secret = v;
  else if (name == "config")
    s.ConfigFile = v;
  else if (name == "metrics")
    s.MetricsListen = v;
  return {};
}

}  // namespace

util::Result<Command> ParseCommandLine(const std::vector<std::string>& args) {
  Command cmd;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Nothing after "--" is read as a flag, even text that starts with a dash.
    if (arg == "--") {
      cmd.positional.insert(cmd.positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    // The size check keeps a lone "--" out of this branch. "--=x" gives an empty name, which is
    // reported as an unknown flag.
    if (arg.size() > 2 && arg.starts_with("--")) {
      std::string_view body = std::string_view(arg).substr(2);
      size_t eq = body.find('=');
      std::string_view name = body.substr(0, eq);
      const Flag* flag = FindLong(name);
      if (flag == nullptr) return util::Fail(fmt::format("unknown flag: --{}", name));
      // "=" works for bools too, as in "--headless=false". Without "=", a value flag takes the
      // next argument as it is, even one that starts with "-".
      if (eq != std::string_view::npos) {
        if (auto st = Apply(cmd, *flag, body.substr(eq + 1), false); !st) return util::Fail(st.error());
      } else if (flag->kind == Kind::Bool) {
        if (auto st = Apply(cmd, *flag, "", true); !st) return util::Fail(st.error());
      } else if (i + 1 < args.size()) {
        if (auto st = Apply(cmd, *flag, args[++i], false); !st) return util::Fail(st.error());
      } else {
        return util::Fail(fmt::format("flag needs an argument: --{}", name));
      }
      continue;
    }
    // A lone "-" is too short for this branch, so it ends up positional.
    if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
      // A group of shorthands: -hv, -fEXPR, -f EXPR, -f=EXPR.
      std::string_view rest = std::string_view(arg).substr(1);
      while (!rest.empty()) {
        char c = rest[0];
        const Flag* flag = FindShort(c);
        if (flag == nullptr) return util::Fail(fmt::format("unknown shorthand flag: '{}' in {}", c, arg));
        rest.remove_prefix(1);
        // "-f=EXPR" takes the rest of the group as the value and ends the group. This applies to
        // bools as well, as in "-h=false".
        if (!rest.empty() && rest[0] == '=') {
          if (auto st = Apply(cmd, *flag, rest.substr(1), false); !st) return util::Fail(st.error());
          break;
        }
        // A bool shorthand uses up one letter and the group goes on, so "-hv" sets both flags.
        if (flag->kind == Kind::Bool) {
          if (auto st = Apply(cmd, *flag, "", true); !st) return util::Fail(st.error());
          continue;
        }
        // A value flag takes the rest of the group ("-fEXPR") or, if nothing is left, the next
        // argument. Either way the group ends.
        if (!rest.empty()) {
          if (auto st = Apply(cmd, *flag, rest, false); !st) return util::Fail(st.error());
        } else if (i + 1 < args.size()) {
          if (auto st = Apply(cmd, *flag, args[++i], false); !st) return util::Fail(st.error());
        } else {
          return util::Fail(fmt::format("flag needs an argument: '{}' in {}", c, arg));
        }
        break;
      }
      continue;
    }
    cmd.positional.push_back(arg);
  }
  return cmd;
}

std::vector<FlagInfo> Flags() {
  std::vector<FlagInfo> flags;
  for (const auto& f : kFlags) flags.push_back({f.name, f.shorthand, TypeWord(f.kind), f.help, f.default_text});
  // The help lists flags by long name, whatever their order in the table.
  std::sort(flags.begin(), flags.end(), [](const FlagInfo& a, const FlagInfo& b) { return a.name < b.name; });
  return flags;
}

std::string_view Description() {
  return "Vexlon captures, parses, indexes, and displays RADIUS traffic\n"
         "in real-time with powerful filtering. It is purpose-built for RADIUS:\n"
         "authentication, accounting and change-of-authorization, decoded by name.\n";
}

// The first pass builds the left column and its widest entry. The second pass pads every entry to
// that width plus three, so the help text lines up. Flags with no shorthand are indented six
// spaces so that "--" lines up with "-i, --". For example, "  -i, --interface string" is 24
// characters wide.
std::string HelpText() {
  const std::vector<FlagInfo> sorted = Flags();
  std::vector<std::string> left;
  size_t width = 0;
  for (const FlagInfo& f : sorted) {
    std::string l = f.shorthand ? fmt::format("  -{}, --{}", f.shorthand, f.name) : fmt::format("      --{}", f.name);
    if (!f.value_word.empty()) l += fmt::format(" {}", f.value_word);
    width = std::max(width, l.size());
    left.push_back(std::move(l));
  }
  std::string out = std::string(Description()) +
                    "\n"
                    "Usage:\n"
                    "  vexlon [flags]\n"
                    "  vexlon completion bash|zsh|fish\n"
                    "\n"
                    "Flags:\n";
  for (size_t i = 0; i < sorted.size(); ++i) {
    out += util::PadRight(left[i], width + 3);
    out += sorted[i].help;
    // Only flags with a non-empty default text, here just format, get the "(default ...)" suffix.
    if (!sorted[i].default_text.empty()) out += fmt::format(" (default {})", sorted[i].default_text);
    out += '\n';
  }
  return out;
}

// The output is built only from the build constants, so it is the same on every call.
std::string VersionText() {
  return fmt::format("vexlon version {} (commit: {}, built: {})\n", kVersion, kCommit, kBuildTime);
}

}  // namespace vexlon::app
