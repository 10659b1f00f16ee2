#include "tui/help_text.hpp"

namespace vexlon::tui {

std::string_view FooterText() {
  return " [yellow]F1[white] Help │ [yellow]F2[white] Filter │ [yellow]F3[white] Sessions │ [yellow]F4[white] Stats │ "
         "[yellow]F5[white] Export │ [yellow]?[white] Presets │ [yellow]Tab[white] Switch │ [yellow]s[white] Follow │ "
         "[yellow]F10[white] Quit";
}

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
         "  [yellow]?[white]          Filter presets (quick-apply saved filters)\n"
         "  [yellow]/[white]          Focus filter (quick search)\n"
         "  [yellow]↑ ↓[white]        Navigate packets\n"
         "  [yellow]PgUp PgDn[white]  Scroll packet list\n"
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
         "\n"
         "[aqua]Compound Filters:[white]\n"
         "\n"
         "  [green]A == \"x\" AND B == \"y\"[white]              Logical AND\n"
         "  [green]A == \"x\" OR B == \"y\"[white]               Logical OR\n"
         "  [green]NOT packet.type == Acct-Interim[white]     Negation\n"
         "  [green](A OR B) AND C[white]                     Grouping\n"
         "\n"
         "[gray]Filter applies instantly as you type. Green = valid, Red = syntax error.[white]\n";
}

}  // namespace vexlon::tui
