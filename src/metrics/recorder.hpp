#pragma once
// The run's health numbers for a monitoring system: packets, transactions,
// latencies, sessions and the store, per NAS and per server, as the feed's
// consumer sees them, plus what the capture source could not hand on and the
// process's own figures.
//
// The consumer counts into per-series atomics as it goes (a hash lookup and a
// relaxed store per event, no lock); a scrape reads those atomics and formats
// them on the scraper's thread. Nothing a scrape does can hold up the
// consumer, and nothing the consumer does waits for a scrape.
//
//   metrics::Recorder recorder({.max_addresses = 1000, .source = "pcap"});
//   recorder.OnPacket(packet, facts, paired_request);   // the consumer
//   std::string text = recorder.Render(Format::Text);   // a scrape, any thread
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "capture/capture_health.hpp"
#include "metrics/address_labels.hpp"
#include "metrics/exposition.hpp"
#include "metrics/family.hpp"
#include "radius/packet.hpp"
#include "transaction/transaction.hpp"
#include "util/mutex.hpp"

namespace vexlon::metrics {

struct RecorderOptions {
  // Distinct NAS and server label values kept apart; the rest are "other".
  size_t max_addresses = kDefaultMaxAddresses;
  // The capture source's kind, the packets' "source" label.
  std::string source;
};

// Where a histogram's buckets end, in seconds: the statistics page's own.
inline constexpr std::array<double, 15> kLatencyBounds = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2,
                                                          0.5,   1,     2,     5,    10,   20,   30};

class Recorder {
 public:
  explicit Recorder(RecorderOptions options);
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Before the capture starts: the source's own counts, read at each scrape.
  void WatchCapture(const capture::CaptureHealth* health) { capture_ = health; }

  // The consumer's side, one thread. Every packet with what the tracker said
  // of it and, for an answer it paired, the request's first transmission.
  void OnPacket(const radius::Packet& packet, const transaction::PacketFacts& facts,
                const radius::Packet* paired_request);
  // Every transaction as it ends (answered or unanswered).
  void OnTransaction(const transaction::Transaction& tx);
  // After each burst: the store's extent and the correlator's totals.
  void OnStore(size_t packets, size_t bytes);
  void OnSessions(size_t active, uint64_t started, uint64_t ended);

  // A scrape, from any thread.
  std::string Render(Format format) const EXCLUDES(render_mu_);

 private:
  uint64_t Key(uint32_t nas, uint32_t server, radius::PacketCode code, uint8_t extra = 0) const;
  Series& ByNasServerCode(Family& family, uint32_t nas, uint32_t server, radius::PacketCode code, uint8_t extra = 0);
  Series& PacketSeries(radius::PacketCode code);
  void CountChecks(const radius::Packet& packet, const transaction::PacketChecks& checks);
  void RenderCapture(std::string& out, Format format) const REQUIRES(render_mu_);

  const RecorderOptions options_;
  AddressLabels nas_;
  AddressLabels servers_;
  AddressLabels clients_;  // who sent a request, or receives an answer: whose secret signs it

  Family packets_;
  Family transactions_;
  Family retransmissions_;
  Family duplicate_responses_;
  Family unmatched_;
  Family latency_;
  Family latency_last_;
  Family access_responses_;
  Family sessions_active_;
  Family sessions_started_;
  Family sessions_ended_;
  Family store_packets_;
  Family store_bytes_;
  Family addresses_over_limit_;
  Family authenticator_verdicts_;
  Family message_authenticator_verdicts_;
  Family hygiene_flags_;
  std::array<Series*, 256> packet_series_{};
  Series& sessions_active_value_;
  Series& sessions_started_value_;
  Series& sessions_ended_value_;
  Series& store_packets_value_;
  Series& store_bytes_value_;
  Series& nas_over_limit_;
  Series& servers_over_limit_;
  Series& clients_over_limit_;

  const capture::CaptureHealth* capture_ = nullptr;
  // Scrapes are one at a time: the families below are written by the
  // scraper alone, from the capture's counts. The consumer never takes it.
  mutable util::Mutex render_mu_;
  mutable Family undecodable_ GUARDED_BY(render_mu_);
  mutable Family capture_drops_ GUARDED_BY(render_mu_);
  mutable size_t last_size_ GUARDED_BY(render_mu_) = 0;
  const double start_time_;  // Unix seconds
};

}  // namespace vexlon::metrics
