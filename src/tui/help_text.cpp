/*
 * Builds the main page's fixed markup texts: the footer's key summary and the help page.
 * FooterText(width) tries three forms in turn and returns the first whose shown width fits. The
 * first is the fixed full text. The second has the same keys with a bare "│" between them. The
 * third uses short labels and drops keys step by step in drop_order. FooterBar asks for the fitted
 * form on every draw, using its inner width. The fixed FooterText() and kFooterKeys list the same
 * keys and labels in the same order, so the first two forms differ only in the blanks around the
 * separators.
 */
#include "tui/help_text.hpp"

#include <array>
#include <vector>

#include "ui/markup.hpp"

namespace vexlon::tui {
namespace {

// One footer entry: the key drawn in yellow, the label used while labels are full, the shorter
// label used once they are shortened, and the step at which the entry is left out.
struct FooterKey {
  std::string_view key;
  std::string_view label;
  std::string_view short_label;
  int drop_order;  // 1 goes first when the line is short of room; 0 never goes
};

// Entries appear in this order on screen; drop_order only decides which leave first. The values 1
// to 9 are each used once and F10 has 0, so each further step drops exactly one key. Step 1 drops
// Tab, step 2 also drops ?, and at step 9 only F10 is left.
constexpr std::array<FooterKey, 10> kFooterKeys = {{
    {"F1", "Help", "Help", 8},
    {"F2", "Filter", "Filter", 7},
    {"F3", "Sessions", "Sess", 5},
    {"F4", "Stats", "Stats", 3},
    {"F5", "Export", "Exp", 4},
    {"?", "Presets", "Presets", 2},
    {"Tab", "Switch", "Pane", 1},
    {"s", "Follow", "Follow", 9},
    {"r", "Related", "Rel", 6},
    {"F10", "Quit", "Quit", 0},
}};

// Each kept key is written as "[yellow]key[white] label" after a leading blank. A key is left out
// when its drop_order is nonzero and at most dropped. So dropped 0 keeps all ten, and dropped 3
// leaves out Tab, ? and F4.
std::string FooterLine(bool short_labels, std::string_view separator, int dropped) {
  std::string line = " ";
  bool first = true;
  for (const FooterKey& k : kFooterKeys) {
    if (k.drop_order != 0 && k.drop_order <= dropped) continue;
    // The separator goes only between kept keys, so the line never starts or ends with one,
    // whichever keys were dropped.
    if (!first) line += separator;
    first = false;
    line += "[yellow]";
    line += k.key;
    line += "[white] ";
    line += short_labels ? k.short_label : k.label;
  }
  return line;
}

}  // namespace

// If even the line with only the quit key is too wide, the loop ends on that line and it is
// returned anyway. The result can therefore be wider than width, but it is never empty of keys.
std::string FooterText(int width) {
  std::string line(FooterText());
  if (ui::MarkupWidth(line) <= width) return line;
  line = FooterLine(false, "│", 0);
  if (ui::MarkupWidth(line) <= width) return line;
  // most is the largest drop_order, 9 with this table, so the last try keeps only the entries
  // whose drop_order is 0.
  int most = 0;
  for (const FooterKey& k : kFooterKeys) most = std::max(most, k.drop_order);
  // Widths are measured with MarkupWidth, so the colour tags cost nothing. For example, if the
  // short-label line with Tab and ? gone still does not fit, dropped 3 removes F4 next, then
  // dropped 4 removes F5.
  for (int dropped = 0; dropped <= most; ++dropped) {
    line = FooterLine(true, "│", dropped);
    if (ui::MarkupWidth(line) <= width) break;
  }
  return line;
}

void FooterBar::DrawContent(ui::Region& inner) {
  // SetText is called only when the fitted text differs from the current one, for example after a
  // resize. Drawing at the same width leaves the text alone.
  if (std::string text = FooterText(inner.Width()); text != Text()) SetText(std::move(text));
  TextView::DrawContent(inner);
}

// The keys and labels match kFooterKeys in order, with " │ " between them. FooterText(width)
// returns this text unchanged whenever it fits.
std::string_view FooterText() {
  return " [yellow]F1[white] Help │ [yellow]F2[white] Filter │ [yellow]F3[white] Sessions │ [yellow]F4[white] Stats │ "
         "[yellow]F5[white] Export │ [yellow]?[white] Presets │ [yellow]Tab[white] Switch │ [yellow]s[white] Follow │ "
         "[yellow]r[white] Related │ [yellow]F10[white] Quit";
}

// A fixed text with no packet values in it, so none of it goes through escaping. Tags such as
// [yellow::b] and [white::-] switch bold on and off around the title.
std::string_view HelpText() {
  return "[yellow::b]Vexlon — RADIUS Debug Tool[white::-]\n"
         "\n"
         "[aqua]Keyboard Shortcuts:[white]\n"
         "\n"
         "  [yellow]F1[white]         Toggle help\n"
         "  [yellow]F2[white]         Focus filter input\n"
         "  [yellow]F3[white]         Session view (correlated sessions)\n"
         "  [yellow]F4[white]         Stats dashboard (live counters)\n"
         "  [yellow]F5[white]         Export filtered packets to file\n"
         "  [yellow]F10[white]        Quit\n"
         "  [yellow]Tab[white]        Tab-complete attribute name (in filter) / Switch focus\n"
         "  [yellow]Esc[white]        Close overlay / unfocus filter\n"
         "  [yellow]p[white]          Pause/resume live display\n"
         "  [yellow]c[white]          Clear display\n"
         "  [yellow]s[white]          Follow session (auto-filter to selected packet's session)\n"
         "  [yellow]r[white]          Related packet: a request's answer, an answer's request, a copy's original\n"
         "  [yellow]?[white]          Filter presets (quick-apply saved filters)\n"
         "  [yellow]/[white]          Focus filter (quick search)\n"
         "  [yellow]↑ ↓[white]        Navigate packets\n"
         "  [yellow]PgUp PgDn[white]  Scroll packet list\n"
         "  [yellow]End[white]        Tail: follow new packets until the selection moves\n"
         "  [yellow]f[white]          Find a packet (expression or text) without filtering\n"
         "  [yellow]n N[white]        Next / previous match of the last find\n"
         "  [yellow]t[white]          Time column: absolute, relative to first, delta to previous\n"
         "  [yellow]Enter[white]      On a session (F3): show that session's packets\n"
         "\n"
         "[aqua]Filter Syntax:[white]\n"
         "\n"
         "  [green]User-Name == \"ines@corp.example\"[white]    Exact match\n"
         "  [green]User-Name contains \"velmor\"[white]         Substring (case-insensitive)\n"
         "  [green]User-Name =~ /^ines@/[white]               Regex match\n"
         "  [green]NAS-IP-Address in 10.0.0.0/24[white]       CIDR match\n"
         "  [green]NAS-IP-Address == 10.0.1.1[white]          IP match\n"
         "  [green]Acct-Session-Time > 3600[white]            Numeric comparison\n"
         "  [green]packet.type == Access-Reject[white]        Packet type filter\n"
         "  [green]packet.type in [Access-Request, Access-Reject][white]\n"
         "  [green]exists Mikrotik-Rate-Limit[white]          Attribute presence\n"
         "  [green]packet.latency > 100[white]                Answers slower than 100 ms\n"
         "  [green]packet.unanswered[white]                   Requests that timed out\n"
         "  [green]packet.retransmission[white]               Retransmitted requests\n"
         "  [green]packet.duplicate[white]                    Capture duplicates\n"
         "  [green]packet.unmatched[white]                    Answers to no request seen\n"
         "  [green]packet.forged[white]                       An authenticator failed (--secret)\n"
         "  [green]packet.authentic[white]                    Every check passed (--secret)\n"
         "  [green]packet.warning contains \"Proxy-State\"[white]   Hygiene flags\n"
         "\n"
         "[aqua]Compound Filters:[white]\n"
         "\n"
         "  [green]A == \"x\" AND B == \"y\"[white]              Logical AND\n"
         "  [green]A == \"x\" OR B == \"y\"[white]               Logical OR\n"
         "  [green]NOT Acct-Status-Type == Interim-Update[white]  Negation\n"
         "  [green](A OR B) AND C[white]                     Grouping\n"
         "\n"
         "[aqua]LATENCY Column:[white]\n"
         "\n"
         "  [white]12.345 ms[white]   an answer's latency from the request's first transmission (a request's once "
         "answered)\n"
         "  [gray]…[white]           a request waiting for its answer\n"
         "  [red]no answer[white]   a request that timed out\n"
         "  [yellow]rtx 1[white]       the first retransmission of a request (rtx 2 the second...)\n"
         "  [yellow]unmatched[white]   an answer to no request seen\n"
         "  [gray]dup[white]         the same datagram seen again at once (a capture duplicate)\n"
         "  [gray]dup resp[white]    another answer to a request already answered\n"
         "\n"
         "[gray]Filter applies instantly as you type. Green = valid, Red = syntax error.[white]\n";
}

}  // namespace vexlon::tui
