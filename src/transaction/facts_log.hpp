#pragma once
// What the tracker said of each stored packet, by store number, readable from
// any thread while the tracker writes: the interface draws a request's outcome
// and an answer's latency from here, and filters test them. A ring as large as
// the packet store, so it holds the facts of every stored packet; each slot is
// a few words read and written atomically, checked against its number on both
// sides of a read (a slot reused meanwhile reads as absent). The memory is only
// touched as packets arrive.
#include <cstdint>
#include <memory>
#include <optional>

#include "transaction/transaction.hpp"

namespace vexlon::transaction {

class FactsLog {
 public:
  explicit FactsLog(size_t capacity);
  FactsLog(const FactsLog&) = delete;
  FactsLog& operator=(const FactsLog&) = delete;

  // The tracker's thread only.
  void Put(int64_t number, const PacketFacts& facts);
  // How many transmissions a still open request has had.
  void SetTransmissions(int64_t number, uint32_t transmissions);
  // How the transaction a request belongs to ended: its outcome, and when
  // answered, the answer and both latencies; its transmissions.
  void SetOutcome(int64_t number, const Transaction& tx);

  // Any thread: the facts of the packet with this number, or none when the
  // log no longer (or never) held them.
  std::optional<PacketFacts> Get(int64_t number) const;

 private:
  // Per slot: number + 1 (0: empty), related + 1, latency (ns + 1; 0: none),
  // latest-transmission latency, role | outcome << 8 | transmission << 16 |
  // transmissions << 40 (both counts 24 bits, held there past 16 million),
  // answer + 1, and the checks (authenticator | Message-Authenticator << 8 |
  // warnings << 16).
  static constexpr size_t kWords = 7;
  struct FreeWords {
    void operator()(int64_t* words) const;
  };

  size_t capacity_;
  std::unique_ptr<int64_t[], FreeWords> words_;
};

}  // namespace vexlon::transaction
