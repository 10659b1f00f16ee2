#include "app/man_page.hpp"

#include <fmt/format.h>

#include "app/build_info.hpp"
#include "app/command_line.hpp"

namespace vexlon::app {
namespace {

// Text as roff reads it: a backslash is an escape, a dash is a hyphen unless
// written \-, and a line that starts with a dot or a quote is a request.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  std::string safe;
  bool line_start = true;
  for (char c : out) {
    if (line_start && (c == '.' || c == '\'')) safe += "\\&";
    safe += c;
    line_start = c == '\n';
  }
  return safe;
}

constexpr std::string_view kKeys[][2] = {
    {"F1", "Help page"},
    {"F2 or /", "Focus the filter input; it narrows the list as you type"},
    {"F3", "Sessions page"},
    {"F4", "Statistics page"},
    {"F5", "Export the listed packets to a file"},
    {"?", "Filter presets"},
    {"F10", "Quit"},
    {"Tab", "Complete an attribute name (in the filter) or move between the table and the detail pane"},
    {"End", "Tail mode: the selection follows new packets until it moves away"},
    {"f", "Find: a filter expression or plain text; moves the selection, leaves the list as it is"},
    {"n, N", "Next and previous match of the last find"},
    {"t", "TIME column: absolute, relative to the first listed packet, delta to the previous one"},
    {"s", "Follow the selected packet's session"},
    {"r", "The related packet: a request's answer, an answer's request"},
    {"p", "Pause or resume the live list"},
    {"c", "Clear the list"},
};

}  // namespace

std::string ManPage() {
  std::string out;
  out += fmt::format(".TH VEXLON 1 \"{}\" \"vexlon {}\" \"User Commands\"\n",
                     std::string_view(kBuildTime).substr(0, 10), kVersion);
  out += ".SH NAME\nvexlon \\- RADIUS debugging tool for the terminal\n";
  out += ".SH SYNOPSIS\n.B vexlon\n[\\fIflags\\fR]\n.br\n.B vexlon completion\n\\fBbash\\fR|\\fBzsh\\fR|\\fBfish\\fR\n";
  out += ".SH DESCRIPTION\n" + Roff(Description());
  out +=
      ".PP\nPackets come from one capture source per run: a UDP port that RADIUS traffic is mirrored to "
      "(\\fB\\-\\-listen\\fR), a FreeRADIUS detail file (\\fB\\-\\-detail\\fR), a network interface "
      "(\\fB\\-\\-interface\\fR) or a capture file (\\fB\\-\\-read\\fR). The program only listens; it never sends.\n";
  out += ".SH OPTIONS\n";
  for (const FlagInfo& f : Flags()) {
    out += ".TP\n";
    if (f.shorthand != 0) out += fmt::format("\\fB\\-{}\\fR, ", f.shorthand);
    out += fmt::format("\\fB\\-\\-{}\\fR", Roff(f.name));
    if (!f.value_word.empty()) out += fmt::format(" \\fI{}\\fR", f.value_word);
    out += "\n" + Roff(f.help);
    if (!f.default_text.empty()) out += fmt::format(" (default {})", Roff(f.default_text));
    out += "\n";
  }
  out +=
      ".SH COMMANDS\n.TP\n\\fBcompletion\\fR \\fIshell\\fR\n"
      "Writes the completion script for \\fBbash\\fR, \\fBzsh\\fR or \\fBfish\\fR to standard output: it "
      "completes the flags, the formats of \\fB\\-\\-format\\fR, network interfaces for \\fB\\-i\\fR and file "
      "names. For example, in ~/.bashrc:\n.RS\n.nf\nsource <(vexlon completion bash)\n.fi\n.RE\n";
  out += ".SH KEYS\nIn the interactive view:\n";
  for (const auto& key : kKeys) out += fmt::format(".TP\n\\fB{}\\fR\n{}\n", Roff(key[0]), Roff(key[1]));
  out +=
      ".SH ENVIRONMENT\n.TP\n.B NO_COLOR\nWhen set and not empty, nothing is written in colour (bold and reverse "
      "video stay). So does \\fBdisplay.colour: false\\fR in the configuration file.\n"
      ".TP\n.B HOME\nLocates the configuration directory, ~/.config/vexlon.\n"
      ".TP\n.B TMPDIR\nWhere exports go unless told otherwise.\n";
  out +=
      ".SH FILES\n.TP\n.I ~/.config/vexlon/config.yaml\nThe configuration file. Its \\fBdisplay\\fR section "
      "chooses the packet table's \\fBcolumns\\fR (TIME, TYPE, USER, NAS, PORT, RESULT, LATENCY and attribute "
      "names, in order), the \\fBtimestamp_format\\fR of the TIME column (a reference-time layout such as "
      "15:04:05.000), \\fBcolour\\fR and \\fBmouse\\fR.\n"
      ".TP\n.I ~/.config/vexlon/filters.yaml\nFilter presets.\n";
  out +=
      ".SH EXIT STATUS\n0 on success, \\fB\\-\\-help\\fR and \\fB\\-\\-version\\fR; 1 after an error, which is "
      "written to standard error as \"Error: \" and its message.\n";
  out += ".SH SEE ALSO\n.BR radclient (1),\n.BR tcpdump (8),\n.BR tshark (1)\n";
  return out;
}

}  // namespace vexlon::app
