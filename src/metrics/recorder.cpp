/*
 * Turns the consumer's per-packet and per-transaction events into counter, gauge and histogram
 * series, and formats all of them on each scrape. Addresses become small ids through three
 * AddressLabels tables, and Key packs those ids with a packet code and an extra byte into the
 * 64-bit key each Family looks its series up by, with a lambda supplying the label values for that
 * key. OnPacket, OnTransaction, OnStore and OnSessions write series on the consumer's thread.
 * Render takes render_mu_, copies the capture source's counts into the two guarded families, then
 * appends every family, the process figures and the end marker.
 */
#include "metrics/recorder.hpp"

#include <algorithm>
#include <string_view>

#include "metrics/process_stats.hpp"
#include "transaction/codes.hpp"

namespace vexlon::metrics {
namespace {

using transaction::Role;

// Each NAS and server gets up to this many series per family (one per code
// and outcome); the families' own bound backs the address bound up.
constexpr size_t kSeriesPerAddress = 16;

// max_series caps how many series the family may hold; 100000 is the bound for families whose
// series are not tied to addresses, while the per-address families pass max_addresses times
// kSeriesPerAddress.
FamilyInfo Counter(std::string name, std::string help, std::vector<std::string> labels, size_t max_series = 100000) {
  return FamilyInfo{std::move(name), std::move(help), Kind::Counter, std::move(labels), {}, 1, max_series};
}

FamilyInfo Gauge(std::string name, std::string help, std::vector<std::string> labels = {}) {
  return FamilyInfo{std::move(name), std::move(help), Kind::Gauge, std::move(labels), {}, 1, 100000};
}

// Every latency histogram uses the nas, server and code labels and the bucket bounds from
// kLatencyBounds in seconds, while values go in as nanoseconds from Nanos.
FamilyInfo Latency(std::string name, std::string help, size_t max_series) {
  return FamilyInfo{std::move(name),
                    std::move(help),
                    Kind::Histogram,
                    {"nas", "server", "code"},
                    std::vector<double>(kLatencyBounds.begin(), kLatencyBounds.end()),
                    1e9,  // observed in nanoseconds
                    max_series};
}

// The NAS a request speaks for: its NAS-IP-Address (or NAS-IPv6-Address),
// else the address it came from.
std::optional<util::IPAddr> RequestNAS(const radius::Packet& p) {
  // NAS-IP-Address is preferred over NAS-IPv6-Address, and an attribute that is present but does
  // not decode as an address falls through to the next source instead of ending the lookup.
  if (const radius::AVP* a = p.Get("NAS-IP-Address")) {
    if (auto ip = a->IPAddrVal()) return ip;
  }
  if (const radius::AVP* a = p.Get("NAS-IPv6-Address")) {
    if (auto ip = a->IPv6AddrVal()) return ip;
  }
  // With neither attribute usable, the packet's source address is taken as the NAS.
  return p.SrcIP();
}

std::optional<util::IPAddr> TransactionNAS(const transaction::Transaction& tx) {
  // The request itself where the tracker hands it on; its text otherwise.
  if (tx.request_packet) return RequestNAS(*tx.request_packet);
  // nas_ip text that does not parse falls through to the client's address.
  if (!tx.nas_ip.empty()) {
    if (auto ip = util::IPAddr::Parse(tx.nas_ip)) return ip;
  }
  return tx.client.address;
}

// A zero or negative duration records as 0 nanoseconds, so a backwards clock step never turns into
// a huge unsigned value.
uint64_t Nanos(util::Duration d) { return d.count() > 0 ? static_cast<uint64_t>(d.count()) : 0; }

// The hygiene flags as label values, in the order of their bits.
constexpr std::array<std::string_view, transaction::kWarningCount> kFlagLabels = {
    "access_request_without_message_authenticator",
    "proxy_state_without_message_authenticator",
    "answer_without_message_authenticator",
    "message_authenticator_not_first",
    "proxy_state_differs",
    "authentication_attribute_in_accounting"};

std::string ReasonLabel(radius::DecodeFailure reason) {
  std::string text(radius::DecodeFailureText(reason));
  // Spaces become underscores in the label value, so a reason text "too short" is exported as
  // too_short.
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

}  // namespace

// Members are initialised in the header's declaration order, not this list's, so options_ is ready
// before the address tables and families read max_addresses, and each Series reference is taken
// after its family exists; keys 0, 1 and 2 of addresses_over_limit_ hold the nas, server and
// client counts.
Recorder::Recorder(RecorderOptions options)
    : options_(std::move(options)),
      nas_(options_.max_addresses),
      servers_(options_.max_addresses),
      clients_(options_.max_addresses),
      packets_(Counter("vexlon_packets", "RADIUS packets decoded, by code and capture source.", {"code", "source"})),
      transactions_(Counter("vexlon_transactions",
                            "Transactions ended, answered or unanswered (timed out, evicted, or open when the input "
                            "ended), by NAS, server and request code.",
                            {"nas", "server", "code", "outcome"}, options_.max_addresses * kSeriesPerAddress)),
      retransmissions_(Counter("vexlon_retransmissions", "Request retransmissions, by NAS, server and request code.",
                               {"nas", "server", "code"}, options_.max_addresses * kSeriesPerAddress)),
      duplicate_responses_(Counter("vexlon_duplicate_responses",
                                   "Answers to requests already answered, by NAS (the answer's destination), server "
                                   "and request code.",
                                   {"nas", "server", "code"}, options_.max_addresses * kSeriesPerAddress)),
      unmatched_(Counter("vexlon_unmatched_responses",
                         "Answers to no request seen, by NAS (the answer's destination), server and request code.",
                         {"nas", "server", "code"}, options_.max_addresses * kSeriesPerAddress)),
      latency_(Latency("vexlon_transaction_latency_seconds",
                       "Time from a request's first transmission to its answer, by NAS, server and request code.",
                       options_.max_addresses * kSeriesPerAddress)),
      latency_last_(Latency("vexlon_transaction_latency_from_last_transmission_seconds",
                            "Time from a request's latest transmission to its answer, by NAS, server and request code.",
                            options_.max_addresses * kSeriesPerAddress)),
      access_responses_(Counter("vexlon_access_responses",
                                "Access-Accept, Access-Reject and Access-Challenge answers, by NAS and code.",
                                {"nas", "code"}, options_.max_addresses * kSeriesPerAddress)),
      sessions_active_(Gauge("vexlon_sessions_active", "Sessions active now (accepted or started by accounting).")),
      sessions_started_(Counter("vexlon_sessions_started", "Sessions that became active.", {})),
      sessions_ended_(Counter("vexlon_sessions_ended", "Sessions ended by an accounting Stop.", {})),
      store_packets_(Gauge("vexlon_store_packets", "Packets held in the packet store.")),
      store_bytes_(Gauge("vexlon_store_bytes", "Memory the packets held in the store take, in bytes.")),
      addresses_over_limit_(Counter("vexlon_label_addresses_over_limit",
                                    "Distinct addresses counted under \"other\" because the label limit was reached.",
                                    {"label"})),
      authenticator_verdicts_(Counter("vexlon_authenticator_verdicts",
                                      "Request and Response Authenticators checked with the shared secret, by "
                                      "client (the request's sender) and verdict.",
                                      {"client", "verdict"}, options_.max_addresses * kSeriesPerAddress)),
      message_authenticator_verdicts_(Counter("vexlon_message_authenticator_verdicts",
                                              "Message-Authenticator attributes checked with the shared secret, or "
                                              "absent, by client and verdict.",
                                              {"client", "verdict"}, options_.max_addresses * kSeriesPerAddress)),
      hygiene_flags_(Counter("vexlon_blast_radius_flags",
                             "Packets flagged for Blast-RADIUS exposure or Message-Authenticator misuse, by client "
                             "and flag.",
                             {"client", "flag"}, options_.max_addresses * kSeriesPerAddress)),
      sessions_active_value_(sessions_active_.Only()),
      sessions_started_value_(sessions_started_.Only()),
      sessions_ended_value_(sessions_ended_.Only()),
      store_packets_value_(store_packets_.Only()),
      store_bytes_value_(store_bytes_.Only()),
      nas_over_limit_(addresses_over_limit_.Get(0, [] { return std::vector<std::string>{"nas"}; })),
      servers_over_limit_(addresses_over_limit_.Get(1, [] { return std::vector<std::string>{"server"}; })),
      clients_over_limit_(addresses_over_limit_.Get(2, [] { return std::vector<std::string>{"client"}; })),
      undecodable_(Counter("vexlon_undecodable_datagrams", "Datagrams on a RADIUS port that did not decode, by reason.",
                           {"reason"})),
      capture_drops_(Counter("vexlon_capture_dropped_packets",
                             "Packets the capture lost before vexlon saw them, as the live capture reports them: "
                             "dropped by the kernel or by the interface.",
                             {"where"})),
      start_time_(ProcessStartTime()) {
  // The lock is held for GUARDED_BY on undecodable_; each decode-failure reason gets its labelled
  // series here, so RenderCapture later fetches those same keys with a label lambda that returns
  // nothing.
  util::MutexLock lock(render_mu_);
  for (size_t r = 0; r < radius::kDecodeFailureKinds; ++r) {
    undecodable_.Get(r, [r] { return std::vector<std::string>{ReasonLabel(static_cast<radius::DecodeFailure>(r))}; });
  }
}

// nas takes bits 40 and up, server bits 16 to 39, the code bits 8 to 15 and extra the low byte:
// nas 2, server 5, code 1, extra 1 packs to 0x20000050101.
uint64_t Recorder::Key(uint32_t nas, uint32_t server, radius::PacketCode code, uint8_t extra) const {
  return (uint64_t{nas} << 40) | (uint64_t{server} << 16) | (uint64_t{code} << 8) | extra;
}

Series& Recorder::ByNasServerCode(Family& family, uint32_t nas, uint32_t server, radius::PacketCode code,
                                  uint8_t extra) {
  // extra 1 adds the outcome label answered and 2 adds unanswered, giving transactions_ its fourth
  // label; with 0 only nas, server and code are given, matching the three-label families.
  return family.Get(Key(nas, server, code, extra), [&] {
    std::vector<std::string> values{nas_.Text(nas), servers_.Text(server), radius::PacketCodeString(code)};
    if (extra == 1) values.emplace_back("answered");
    if (extra == 2) values.emplace_back("unanswered");
    return values;
  });
}

Series& Recorder::PacketSeries(radius::PacketCode code) {
  // One slot per possible code byte; after the first packet of a code the pointer is reused and
  // the family lookup is skipped.
  Series*& cached = packet_series_[code];
  if (cached == nullptr) {
    cached = &packets_.Get(code, [&] {
      return std::vector<std::string>{radius::PacketCodeString(code), options_.source};
    });
  }
  return *cached;
}

void Recorder::OnPacket(const radius::Packet& packet, const transaction::PacketFacts& facts,
                        const radius::Packet* paired_request) {
  const radius::PacketCode code = packet.Code();
  // Every packet counts here, duplicate captures included, so this family reflects what was
  // captured.
  PacketSeries(code).Add();
  switch (facts.role) {
    case Role::Retransmission:
      // A retransmission is a request: its NAS comes from its attributes and the server is its
      // destination address and port.
      ByNasServerCode(retransmissions_, nas_.IdOf(RequestNAS(packet)), servers_.IdOf(packet.DstIP(), packet.DstPort()),
                      code)
          .Add();
      break;
    case Role::DuplicateResponse:
    case Role::Unmatched: {
      Family& family = facts.role == Role::Unmatched ? unmatched_ : duplicate_responses_;
      // These are answers, so the NAS is where the answer is going and the server is where it came
      // from; the code label is transaction::Family(code) rather than the answer's own code.
      ByNasServerCode(family, nas_.IdOf(packet.DstIP()), servers_.IdOf(packet.SrcIP(), packet.SrcPort()),
                      transaction::Family(code))
          .Add();
      break;
    }
    default:
      break;
  }
  // A datagram captured twice was sent once.
  if (facts.role != Role::Duplicate && (code == radius::code::kAccessAccept || code == radius::code::kAccessReject ||
                                        code == radius::code::kAccessChallenge)) {
    // A paired answer takes its NAS from the request's attributes, so it lines up with that
    // request's transaction; an unpaired one falls back to its destination address.
    const uint32_t nas = nas_.IdOf(paired_request != nullptr ? RequestNAS(*paired_request) : packet.DstIP());
    // This family has no server label, so 0 fills the server bits of the key.
    access_responses_
        .Get(Key(nas, 0, code),
             [&] {
               return std::vector<std::string>{nas_.Text(nas), radius::PacketCodeString(code)};
             })
        .Add();
  }
  // Duplicate captures are left out of the checks too, so one datagram's verdicts and flags count
  // once.
  if (facts.role != Role::Duplicate && !facts.checks.Empty()) CountChecks(packet, facts.checks);
  // The over-limit series are refreshed after every packet from each table's refused count, so
  // they are set rather than added.
  nas_over_limit_.Set(nas_.Refused());
  servers_over_limit_.Set(servers_.Refused());
  clients_over_limit_.Set(clients_.Refused());
}

void Recorder::CountChecks(const radius::Packet& packet, const transaction::PacketChecks& checks) {
  // The client is the party whose shared secret signs the packet: a request's sender, or an
  // answer's receiver.
  const uint32_t client = clients_.IdOf(transaction::IsRequest(packet.Code()) ? packet.SrcIP() : packet.DstIP());
  auto count = [&](Family& family, transaction::Verdict verdict) {
    // NotChecked adds no series, so verdict series appear only for checks actually made.
    if (verdict == transaction::Verdict::NotChecked) return;
    family
        .Get(Key(client, 0, 0, static_cast<uint8_t>(verdict)),
             [&] {
               return std::vector<std::string>{clients_.Text(client), std::string(transaction::VerdictName(verdict))};
             })
        .Add();
  };
  count(authenticator_verdicts_, checks.authenticator);
  count(message_authenticator_verdicts_, checks.message_authenticator);
  for (size_t bit = 0; bit < kFlagLabels.size(); ++bit) {
    // Bit i of warnings selects kFlagLabels[i]: warnings 0b10010 counts
    // proxy_state_without_message_authenticator and proxy_state_differs.
    if ((checks.warnings & (1u << bit)) == 0) continue;
    hygiene_flags_
        .Get(Key(client, 0, 0, static_cast<uint8_t>(bit)),
             [&] {
               return std::vector<std::string>{clients_.Text(client), std::string(kFlagLabels[bit])};
             })
        .Add();
  }
}

void Recorder::OnTransaction(const transaction::Transaction& tx) {
  const uint32_t nas = nas_.IdOf(TransactionNAS(tx));
  const uint32_t server = servers_.IdOf(tx.server.address, tx.server.port);
  const bool answered = tx.outcome == transaction::Outcome::Answered;
  // Both outcomes share one family, told apart by extra: 1 for answered, 2 for any other outcome.
  ByNasServerCode(transactions_, nas, server, tx.code, answered ? 1 : 2).Add();
  if (answered) {
    // Latency is observed only for answered transactions and only when the transaction provides
    // it; both histograms use extra 0, so they carry no outcome label.
    if (auto latency = tx.Latency()) latency_.Observe(ByNasServerCode(latency_, nas, server, tx.code), Nanos(*latency));
    if (auto latency = tx.LatencyLast()) {
      latency_last_.Observe(ByNasServerCode(latency_last_, nas, server, tx.code), Nanos(*latency));
    }
  }
}

void Recorder::OnStore(size_t packets, size_t bytes) {
  // The store's extent comes in as a current total, so it is set rather than added.
  store_packets_value_.Set(packets);
  store_bytes_value_.Set(bytes);
}

void Recorder::OnSessions(size_t active, uint64_t started, uint64_t ended) {
  // started and ended are running totals kept by the caller, so even these counters are set to the
  // latest value instead of incremented.
  sessions_active_value_.Set(active);
  sessions_started_value_.Set(started);
  sessions_ended_value_.Set(ended);
}

void Recorder::RenderCapture(std::string& out, Format format) const {
  // With no watched capture the families are still appended, holding only the reason series made
  // in the constructor.
  if (capture_ != nullptr) {
    for (size_t r = 0; r < radius::kDecodeFailureKinds; ++r) {
      // Set, not Add: the capture source keeps its own running counts and each scrape copies them
      // in.
      undecodable_.Get(r, [] { return std::vector<std::string>{}; })
          .Set(capture_->Undecodable(static_cast<radius::DecodeFailure>(r)));
    }
    // Drop series exist only for a source that reports drops; keys 0 and 1 are the kernel and
    // interface counts.
    if (capture_->ReportsDrops()) {
      capture_drops_.Get(0, [] { return std::vector<std::string>{"kernel"}; }).Set(capture_->KernelDrops());
      capture_drops_.Get(1, [] { return std::vector<std::string>{"interface"}; }).Set(capture_->InterfaceDrops());
    }
  }
  AppendFamily(out, undecodable_, format);
  AppendFamily(out, capture_drops_, format);
}

std::string Recorder::Render(Format format) const {
  // Only one scrape runs at a time; the consumer's families are read here while it keeps writing
  // them.
  util::MutexLock lock(render_mu_);
  std::string out;
  // The last scrape's size, and some: the text is written once, not regrown.
  out.reserve(last_size_ + last_size_ / 8 + 4096);
  // This list sets the order of families in the output; the capture families, the process figures
  // and the end marker follow it.
  for (const Family* f :
       {&packets_, &transactions_, &retransmissions_, &duplicate_responses_, &unmatched_, &latency_, &latency_last_,
        &access_responses_, &sessions_active_, &sessions_started_, &sessions_ended_, &store_packets_, &store_bytes_,
        &authenticator_verdicts_, &message_authenticator_verdicts_, &hygiene_flags_, &addresses_over_limit_}) {
    AppendFamily(out, *f, format);
  }
  RenderCapture(out, format);
  AppendProcessStats(out, start_time_, format);
  AppendEnd(out, format);
  // Kept for the next scrape's reservation; it is written under the same lock as the capture
  // families.
  last_size_ = out.size();
  return out;
}

}  // namespace vexlon::metrics
