#include "app/completion.hpp"

#include <fmt/format.h>

#include <vector>

#include "app/command_line.hpp"
#include "util/text.hpp"

namespace vexlon::app {
namespace {

// What a flag's value is completed with.
enum class Values : uint8_t { None, Files, Interfaces, Formats, Nothing };

Values ValuesOf(const FlagInfo& flag) {
  if (flag.value_word.empty()) return Values::None;
  const std::string_view name = flag.name;
  if (name == "interface") return Values::Interfaces;
  if (name == "format") return Values::Formats;
  if (name == "read" || name == "detail" || name == "config" || name == "write" || name == "dictionary") {
    return Values::Files;
  }
  return Values::Nothing;  // an address, an expression, a duration, a secret
}

constexpr std::string_view kFormats = "text json csv detail transactions";
// Interfaces as the kernel lists them; no tool needs to be installed.
constexpr std::string_view kInterfacesCommand = "ls /sys/class/net 2>/dev/null";

std::string Words(const std::vector<FlagInfo>& flags, Values values) {
  std::string out;
  for (const FlagInfo& f : flags) {
    if (ValuesOf(f) != values) continue;
    out += fmt::format("{}--{}", out.empty() ? "" : "|", f.name);
    if (f.shorthand != 0) out += fmt::format("|-{}", f.shorthand);
  }
  return out;
}

std::string Bash() {
  const std::vector<FlagInfo> flags = Flags();
  std::string all;
  for (const FlagInfo& f : flags) {
    all += fmt::format("{}--{}", all.empty() ? "" : " ", f.name);
    if (f.shorthand != 0) all += fmt::format(" -{}", f.shorthand);
  }
  std::string out = "# bash completion for vexlon: source <(vexlon completion bash)\n";
  out += "_vexlon() {\n";
  out += "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n";
  out += "  COMPREPLY=()\n";
  out += "  if [[ $COMP_CWORD -ge 2 && ${COMP_WORDS[1]} == completion ]]; then\n";
  out += "    [[ $COMP_CWORD -eq 2 ]] && COMPREPLY=($(compgen -W \"bash zsh fish\" -- \"$cur\"))\n";
  out += "    return\n  fi\n";
  out += "  case \"$prev\" in\n";
  out += fmt::format("    {})\n      COMPREPLY=($(compgen -W \"$({})\" -- \"$cur\"))\n      return ;;\n",
                     Words(flags, Values::Interfaces), kInterfacesCommand);
  out += fmt::format("    {})\n      COMPREPLY=($(compgen -W \"{}\" -- \"$cur\"))\n      return ;;\n",
                     Words(flags, Values::Formats), kFormats);
  out += fmt::format(
      "    {})\n      compopt -o filenames 2>/dev/null\n"
      "      COMPREPLY=($(compgen -f -- \"$cur\"))\n      return ;;\n",
      Words(flags, Values::Files));
  out += fmt::format("    {})\n      return ;;\n", Words(flags, Values::Nothing));
  out += "  esac\n";
  out += "  if [[ $cur == -* ]]; then\n";
  out += fmt::format("    COMPREPLY=($(compgen -W \"{}\" -- \"$cur\"))\n", all);
  out += "  elif [[ $COMP_CWORD -eq 1 ]]; then\n";
  out += "    COMPREPLY=($(compgen -W \"completion\" -- \"$cur\"))\n";
  out += "  fi\n}\n";
  out += "complete -F _vexlon vexlon\n";
  return out;
}

// Inside a zsh _arguments description: brackets and quotes escaped.
std::string ZshText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']' || c == '\\') out += '\\';
    if (c == '\'') {
      out += "'\\''";
      continue;
    }
    out += c;
  }
  return out;
}

std::string Zsh() {
  std::string out = "#compdef vexlon\n# zsh completion for vexlon: source <(vexlon completion zsh)\n";
  out += "_vexlon() {\n  local -a args\n  args=(\n";
  for (const FlagInfo& f : Flags()) {
    std::string action;
    switch (ValuesOf(f)) {
      case Values::Files:
        action = ":file:_files";
        break;
      case Values::Interfaces:
        action = fmt::format(":interface:({})", "$(" + std::string(kInterfacesCommand) + ")");
        break;
      case Values::Formats:
        action = fmt::format(":format:({})", kFormats);
        break;
      case Values::Nothing:
        action = fmt::format(":{}: ", f.value_word);
        break;
      case Values::None:
        break;
    }
    // The description is in single quotes; the interface list is expanded
    // when completing, so it goes in double quotes.
    const std::string help = ZshText(f.help);
    // A flag that takes a list may be given again.
    const std::string repeat = f.value_word == "strings" ? "*" : "";
    const std::string names = f.shorthand != 0 ? fmt::format("'(-{0} --{1})'{{-{0},--{1}}}'", f.shorthand, f.name)
                                               : fmt::format("'{}--{}", repeat, f.name);
    if (ValuesOf(f) == Values::Interfaces) {
      out += fmt::format("    {}[{}]'\"{}\"\n", names, help, action);
    } else {
      out += fmt::format("    {}[{}]{}'\n", names, help, action);
    }
  }
  out += "    '1::command:(completion)'\n    '2::shell:(bash zsh fish)'\n  )\n";
  out += "  _arguments -s $args\n}\n";
  out += "if (( $+functions[compdef] )); then compdef _vexlon vexlon; fi\n";
  return out;
}

std::string FishText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string Fish() {
  std::string out = "# fish completion for vexlon: vexlon completion fish | source\n";
  out += "complete -c vexlon -f\n";
  out += "complete -c vexlon -n '__fish_use_subcommand' -a completion -d 'Write a shell completion script'\n";
  out += "complete -c vexlon -n '__fish_seen_subcommand_from completion' -a 'bash zsh fish'\n";
  for (const FlagInfo& f : Flags()) {
    std::string line = "complete -c vexlon";
    if (f.shorthand != 0) line += fmt::format(" -s {}", f.shorthand);
    line += fmt::format(" -l {} -d '{}'", f.name, FishText(f.help));
    switch (ValuesOf(f)) {
      case Values::Files:
        line += " -r -F";
        break;
      case Values::Interfaces:
        line += fmt::format(" -x -a '({})'", kInterfacesCommand);
        break;
      case Values::Formats:
        line += fmt::format(" -x -a '{}'", kFormats);
        break;
      case Values::Nothing:
        line += " -x";
        break;
      case Values::None:
        break;
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace

util::Result<std::string> CompletionScript(std::string_view shell) {
  if (shell == "bash") return Bash();
  if (shell == "zsh") return Zsh();
  if (shell == "fish") return Fish();
  return util::Fail("completion: unknown shell " + util::Quote(shell) + " (bash, zsh or fish)");
}

}  // namespace vexlon::app
