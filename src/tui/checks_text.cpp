#include "tui/checks_text.hpp"

#include <fmt/format.h>

#include "ui/markup.hpp"

namespace vexlon::tui {
namespace {

using transaction::Verdict;

std::string_view VerdictColor(Verdict v) {
  switch (v) {
    case Verdict::Valid:
      return "green";
    case Verdict::Invalid:
      return "red";
    case Verdict::Absent:
      return "yellow";
    default:
      return "gray";
  }
}

void AppendVerdict(std::string& out, std::string_view label, Verdict v) {
  if (v == Verdict::NotChecked) return;
  out += fmt::format("  [white]{:<24}[{}]{}[white]\n", label, VerdictColor(v), transaction::VerdictName(v));
}

template <size_t N>
std::string WarningCounts(const std::array<uint64_t, N>& counts) {
  std::string out;
  for (size_t bit = 0; bit < N; ++bit) {
    if (counts[bit] == 0) continue;
    out += fmt::format("      [yellow]{}[white] × {}\n", counts[bit],
                       ui::Escape(transaction::WarningText(static_cast<uint8_t>(1U << bit))));
  }
  return out;
}

}  // namespace

std::string ChecksBlock(const transaction::PacketChecks& checks) {
  std::string out;
  AppendVerdict(out, "Authenticator", checks.authenticator);
  AppendVerdict(out, "Message-Authenticator", checks.message_authenticator);
  for (int bit = 0; bit < transaction::kWarningCount; ++bit) {
    if ((checks.warnings >> bit & 1) == 0) continue;
    out += "  [yellow]⚠ " + ui::Escape(transaction::WarningText(static_cast<uint8_t>(1 << bit))) + "[white]\n";
  }
  if (out.empty()) return out;
  return "[::b]Verification[::-]\n" + out;
}

const transaction::RevealedValue* RevealedIn(const std::vector<transaction::RevealedValue>& revealed, size_t index) {
  for (const transaction::RevealedValue& v : revealed) {
    if (v.index == index) return &v;
  }
  return nullptr;
}

std::string RevealedMarkup(const transaction::RevealedValue& value) {
  if (value.garbage) return "[red]" + ui::Escape(value.text) + "[white]";
  return ui::Escape(value.text) + "  [fuchsia](revealed)[white]";
}

std::string ChecksPanelText(const auth::ChecksSnapshot& snapshot) {
  std::string out;
  for (const auth::ClientChecks& c : snapshot.clients) {
    out += fmt::format("  [aqua]{:<18}[white] {} packets, {} checked: [green]{}[white] passed, {}{}[white] failed",
                       ui::Escape(c.address.ToString()), c.packets, c.checkable, c.passed, c.failed > 0 ? "[red]" : "",
                       c.failed);
    if (!c.has_secret) out += "  [gray](no shared secret)[white]";
    if (c.WrongSecret()) out += "  [red]wrong shared secret?[white]";
    out += '\n';
    if (c.access_requests > 0) {
      out += fmt::format("      Message-Authenticator in {} of {} Access-Requests\n",
                         c.access_requests_with_message_authenticator, c.access_requests);
      out += fmt::format("      require_message_authenticator = auto: {}{}[white]",
                         c.require == auth::RequireDecision::NotRequired ? "[red]" : "[green]",
                         ui::Escape(auth::RequireDecisionText(c.require)));
      if (c.would_drop > 0) out += fmt::format(" ([red]{} would be dropped[white])", c.would_drop);
      out += '\n';
    }
    out += WarningCounts(c.warnings);
  }
  std::string servers;
  for (const auth::ServerChecks& s : snapshot.servers) {
    if (s.answers == 0) continue;
    servers += fmt::format(
        "  [aqua]{:<18}[white] {} answers, {}{}[white] failed, {} Access answers without "
        "Message-Authenticator\n",
        ui::Escape(s.address.ToString()), s.answers, s.failed > 0 ? "[red]" : "", s.failed,
        s.answers_without_message_authenticator);
    servers += WarningCounts(s.warnings);
  }
  if (out.empty() && servers.empty()) return {};
  std::string text = "[yellow::b]Verification and Blast-RADIUS exposure — per client[white::-]\n" + out;
  if (!servers.empty()) text += "[yellow::b]Per server[white::-]\n" + servers;
  return text;
}

}  // namespace vexlon::tui
