/*
 * Holds the fixed list of six filter presets offered when the user defines none. Each entry pairs
 * a key with a display name, a filter expression and a description, which may be empty.
 */
#include "config/preset.hpp"

namespace vexlon::config {

const std::vector<PresetEntry>& BuiltinPresets() {
  // A function-local static is built once, on the first call, and lives for the whole program, so
  // the returned reference stays valid. Callers that need to change the list must copy it.
  static const std::vector<PresetEntry> kPresets = {
      {"rejects-only", {"Auth Rejects Only", "packet.type == Access-Reject", ""}},
      {"auth-traffic",
       {"Authentication Traffic", "packet.type in [Access-Request, Access-Accept, Access-Reject, Access-Challenge]",
        ""}},
      {"acct-boundaries",
       {"Session Boundaries", R"(Acct-Status-Type == "Start" OR Acct-Status-Type == "Stop")",
        "Show only Acct-Start and Acct-Stop (hide interim updates)"}},
      {"no-interim", {"All Except Interim Updates", R"(NOT Acct-Status-Type == "Interim-Update")", ""}},
      {"coa-disconnect",
       {"CoA & Disconnect",
        "packet.type in [CoA-Request, CoA-ACK, CoA-NAK, Disconnect-Request, Disconnect-ACK, Disconnect-NAK]", ""}},
      {"long-sessions", {"Long Sessions (>1h)", "Acct-Session-Time > 3600", "Sessions active longer than 1 hour"}},
  };
  return kPresets;
}

}  // namespace vexlon::config
