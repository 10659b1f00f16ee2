#pragma once
// The `vexlon` command: its thirteen flags, --help and --version. Parsing follows
// the usual GNU/pflag conventions (--flag value, --flag=value, -f value, -fvalue,
// "--" ends the flags) and reports errors in that family's words.
#include <string>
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

std::string HelpText();
// "vexlon version 0.1.0 (commit: none, built: ...)\n"
std::string VersionText();

}  // namespace vexlon::app
