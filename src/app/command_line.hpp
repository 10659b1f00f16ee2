#pragma once
// The `vexlon` command: its thirteen flags, --help and --version. Parsing follows
// the usual GNU/pflag conventions (--flag value, --flag=value, -f value, -fvalue,
// "--" ends the flags) and reports errors in that family's words.
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "util/error.hpp"

namespace vexlon::app {

struct Command {
  enum class Action { Run, Help, Version };
  Action action = Action::Run;
  config::Config settings;
  std::vector<std::string> positional;  // accepted and ignored
};

// Parses the arguments after the program name into the settings.
util::Result<Command> ParseCommandLine(const std::vector<std::string>& args);

// One flag as the help, the manual page and the shell completions describe it.
struct FlagInfo {
  std::string_view name;        // without the dashes
  char shorthand;               // 0 when none
  std::string_view value_word;  // "string", "duration", "strings"; empty for a switch
  std::string_view help;
  std::string_view default_text;  // shown when not empty
};

// Every flag, sorted by name, as --help lists them: the one table behind the
// help, the manual page and the completions.
std::vector<FlagInfo> Flags();
// The lines of the long description at the top of --help and the manual page.
std::string_view Description();

std::string HelpText();
// "vexlon version 0.1.0 (commit: none, built: ...)\n"
std::string VersionText();

}  // namespace vexlon::app
