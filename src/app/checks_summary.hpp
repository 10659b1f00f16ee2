#pragma once
// The headless summary's verification block: per client, how its packets
// fared against the shared secret, its hygiene flags and what
// require_message_authenticator = auto would decide; per server, its answers.
#include <string>

#include "auth/ledger.hpp"

namespace vexlon::app {

// Empty when no packet was checked and none raised a flag.
std::string ChecksSummary(const auth::ChecksSnapshot& snapshot);

// The WARN line's message for a client whose every checked packet failed.
inline constexpr std::string_view kWrongSecretMessage =
    "Every checked packet of this client fails verification \u2014 wrong shared secret?";

}  // namespace vexlon::app
