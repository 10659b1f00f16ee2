#pragma once
// What the shared secret proves, as the interface shows it: the detail pane's
// verification block (invalid in red), revealed values, and the statistics
// page's panel per client and server. Pure functions of plain values.
#include <string>
#include <vector>

#include "auth/ledger.hpp"
#include "transaction/checks.hpp"

namespace vexlon::tui {

// The detail pane's lines: the verdicts, then one line per hygiene flag.
// Markup; "" when nothing was checked or flagged.
std::string ChecksBlock(const transaction::PacketChecks& checks);

// The revealed value of the attribute at index, or null.
const transaction::RevealedValue* RevealedIn(const std::vector<transaction::RevealedValue>& revealed, size_t index);
// A revealed value, escaped and marked (the warning in red when it did not
// decrypt to text).
std::string RevealedMarkup(const transaction::RevealedValue& value);

// The statistics page's verification panel; "" when there is nothing to say.
std::string ChecksPanelText(const auth::ChecksSnapshot& snapshot);

}  // namespace vexlon::tui
