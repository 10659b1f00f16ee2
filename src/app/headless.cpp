#include "app/headless.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

#include "app/checks_summary.hpp"
#include "app/transaction_summary.hpp"
#include "auth/revealer.hpp"
#include "auth/verifier.hpp"
#include "feed/feed.hpp"
#include "output/formatter.hpp"
#include "output/render.hpp"
#include "util/duration.hpp"
#include "util/log.hpp"
#include "util/write_all.hpp"

namespace vexlon::app {
namespace {

// Written into a fixed buffer: the summary must come out also when the run
// ends because memory ran out.
void WriteSummary(uint64_t captured, uint64_t matched, std::chrono::steady_clock::duration elapsed) {
  auto exact = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
  auto rounded = std::chrono::round<std::chrono::milliseconds>(exact);
  double seconds = static_cast<double>(exact.count()) / 1e9;
  double pps = seconds > 0 ? static_cast<double>(captured) / seconds : 0.0;
  std::string duration;  // short enough to need no allocation
  try {
    duration = util::FormatDuration(rounded);
  } catch (const std::bad_alloc&) {
  }
  char text[256];
  auto res = fmt::format_to_n(
      text, sizeof text, "\n--- Vexlon statistics ---\nCaptured: {} packets, Matched: {}, Duration: {} ({:.1f} pps)\n",
      captured, matched, duration, pps);
  util::WriteAll(STDERR_FILENO, std::string_view(text, std::min(res.size, sizeof text)));
}

// A client is told of once, as soon as this many of its packets failed and
// none passed (a single corrupted packet is no pattern), or at the end.
constexpr uint64_t kWrongSecretAfter = 3;

void WarnOfWrongSecrets(auth::Ledger& ledger, uint64_t at_least) {
  for (const util::IPAddr& client : ledger.TakeWrongSecrets(at_least)) {
    util::log::Warn(kWrongSecretMessage, {{"client", client.ToString()}});
  }
}

}  // namespace

util::Status RunHeadless(std::stop_token stop, const config::Config& settings, filter::FilterPtr filter,
                         buffer::RingBuffer& ring, capture::PacketQueue& queue, output::Writer& out,
                         std::stop_token source_done, bool mirrored, bool live_clock, metrics::Recorder* metrics,
                         const radius::Dictionary* dict) {
  auto formatter = output::NewFormatter(settings.Format, out);
  if (!formatter) return util::Fail(formatter.error());

  std::vector<std::string> ignored;
  auth::Verifier verifier(auth::SecretBook::Make(settings.Secret, settings.SecretOverrides, &ignored));
  for (const std::string& key : ignored) {
    util::log::Warn("secrets.overrides key is no address or prefix; ignored", {{"key", key}});
  }
  std::optional<auth::Revealer> revealer;
  if (settings.RevealPasswords && dict != nullptr) revealer.emplace(*dict, verifier.Secrets());
  std::vector<transaction::RevealedValue> revealed;

  // Nothing here shows sessions, statistics or a list: the feed only stores,
  // counts, pairs requests with answers and hands matching packets to the
  // output; and, for the metrics endpoint, follows sessions.
  feed::FeedOptions options;
  options.keep_list = false;
  options.correlate = metrics != nullptr;
  options.metrics = metrics;
  options.aggregate = false;
  options.filter = filter;
  options.tracking.timeout = settings.TransactionTimeout;
  options.tracking.duplicate_window = settings.DuplicateWindow;
  options.tracking.mirrored = mirrored;
  options.live_clock = live_clock;
  options.tracking.checker = &verifier;
  // Only the transactions format writes who a transaction was for.
  const bool transactions = (*formatter)->WritesTransactions();
  options.tracking.describe = transactions;
  // The metrics endpoint counts every transaction that ends.
  options.tracking.hand_out = transactions || metrics != nullptr;
  feed::Feed feed(ring, std::move(options));

  const auto start = std::chrono::steady_clock::now();
  feed::Feed::Hooks hooks;
  hooks.on_listed = [&](const radius::Packet& packet, const feed::Listing& listing) -> util::Status {
    if (transactions) return {};
    output::PacketContext context{listing.number, listing.facts, {}};
    if (revealer) {
      revealed = revealer->Reveal(packet, listing.paired_request);
      context.revealed = revealed;
    }
    if (auto st = (*formatter)->WritePacket(packet, context); !st) {
      return util::Wrap("writing output", st.error());
    }
    return {};
  };
  // The transactions format: each transaction as it ends, when its request
  // passes the filter.
  hooks.on_completed = [&](const transaction::Transaction& tx) -> util::Status {
    if (!transactions) return {};
    transaction::PacketFacts request;
    request.role = transaction::Role::Request;
    request.outcome = tx.outcome;
    request.latency = tx.Latency();
    if (!tx.request_packet || !filter::Match(filter.get(), *tx.request_packet, &request)) return {};
    if (auto st = (*formatter)->WriteTransaction(tx); !st) return util::Wrap("writing output", st.error());
    return {};
  };
  // When the queue runs empty, the buffered output is pushed out so a reader
  // sees every packet at once.
  hooks.on_idle = [&]() -> util::Status {
    auto flushed = (*formatter)->Flush();
    if (flushed) flushed = out.Flush();
    if (!flushed) return util::Wrap("writing output", flushed.error());
    WarnOfWrongSecrets(verifier.Counts(), kWrongSecretAfter);
    return {};
  };
  util::Status result = feed.Run(stop, queue, source_done, hooks);
  const feed::FeedStatus counted = feed.Status();
  WriteSummary(counted.total, counted.matched, std::chrono::steady_clock::now() - start);
  if (const transaction::Tracker* tracker = feed.Tracker()) util::WriteAll(STDERR_FILENO, TransactionSummary(*tracker));
  try {
    WarnOfWrongSecrets(verifier.Counts(), 1);
    if (std::string block = ChecksSummary(verifier.Counts().Snapshot()); !block.empty()) {
      util::WriteAll(STDERR_FILENO, block);
    }
  } catch (const std::bad_alloc&) {
    // The run ran out of memory: the counts above are what it can still say.
  }
  // What is still buffered belongs to packets already counted: a reader that
  // cannot take it (gone, or stalled past the shutdown grace) makes the run
  // fail, as it would have a moment earlier.
  auto flushed = (*formatter)->Flush();
  if (flushed) flushed = out.Flush();
  if (result && !flushed) result = util::Wrap("writing output", flushed.error());
  return result;
}

}  // namespace vexlon::app
