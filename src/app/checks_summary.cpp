/*
 * Turns a verification snapshot into the headless summary's text: a line for each client with
 * something to report, then a line for each server, and each line ends with its nonzero warning
 * counts. A client is left out when nothing was checked, no warning was counted and no
 * Access-Request was seen. A server is left out when it had no answers and no warnings. The
 * heading is added only when at least one line was written; otherwise the result is an empty
 * string.
 */
#include "app/checks_summary.hpp"

#include <fmt/format.h>

namespace vexlon::app {
namespace {

using transaction::Verdict;

// The counts array is indexed by the verdict's enum value, so the array must have one slot per
// verdict.
uint64_t Count(const std::array<uint64_t, auth::kVerdicts>& counts, Verdict v) {
  return counts[static_cast<size_t>(v)];
}

template <size_t N>
std::string WarningCounts(const std::array<uint64_t, N>& counts) {
  std::string out;
  for (size_t bit = 0; bit < N; ++bit) {
    if (counts[bit] == 0) continue;
    out += out.empty() ? "; " : ", ";
    out += fmt::format("{} {}", counts[bit], transaction::WarningText(static_cast<uint8_t>(1U << bit)));
  }
  return out;
}

template <size_t N>
bool Any(const std::array<uint64_t, N>& counts) {
  for (uint64_t c : counts) {
    if (c != 0) return true;
  }
  return false;
}

}  // namespace

std::string ChecksSummary(const auth::ChecksSnapshot& snapshot) {
  std::string clients;
  for (const auth::ClientChecks& c : snapshot.clients) {
    if (c.checkable == 0 && !Any(c.warnings) && c.access_requests == 0) continue;
    clients += fmt::format("  client {}: {} packets, {} checked ({} passed, {} failed)", c.address.ToString(),
                           c.packets, c.checkable, c.passed, c.failed);
    if (!c.has_secret) clients += ", no shared secret";
    // Failures of both authenticator checks are added together, but the total is printed only for
    // a client with a secret, since a client without one already reads "no shared secret".
    const uint64_t unverifiable =
        Count(c.authenticator, Verdict::Unverifiable) + Count(c.message_authenticator, Verdict::Unverifiable);
    if (c.has_secret && unverifiable > 0) clients += fmt::format(", {} checks unverifiable", unverifiable);
    if (c.WrongSecret()) clients += " \u2014 wrong shared secret?";
    if (c.access_requests > 0) {
      clients += fmt::format(
          "; Message-Authenticator in {} of {} Access-Requests; require_message_authenticator=auto: {}",
          c.access_requests_with_message_authenticator, c.access_requests, auth::RequireDecisionText(c.require));
      if (c.would_drop > 0) clients += fmt::format(" ({} would be dropped)", c.would_drop);
    }
    clients += WarningCounts(c.warnings);
    clients += '\n';
  }
  std::string servers;
  for (const auth::ServerChecks& s : snapshot.servers) {
    if (s.answers == 0 && !Any(s.warnings)) continue;
    servers += fmt::format("  server {}: {} answers, {} failed, {} Access answers without Message-Authenticator",
                           s.address.ToString(), s.answers, s.failed, s.answers_without_message_authenticator);
    servers += WarningCounts(s.warnings);
    servers += '\n';
  }
  // Both sections are empty when every client and server was skipped, and the caller then gets no
  // block at all.
  if (clients.empty() && servers.empty()) return {};
  return "Verification:\n" + clients + servers;
}

}  // namespace vexlon::app
