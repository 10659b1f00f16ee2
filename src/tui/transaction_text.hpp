#pragma once
// How a packet's transaction reads on the main page: the LATENCY column, the
// packet that goes with it, and the detail pane's transaction block. Pure
// functions of what the tracker says of the packet.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "radius/packet.hpp"
#include "transaction/transaction.hpp"
#include "util/duration.hpp"

namespace vexlon::tui {

// "12.345 ms": milliseconds to the microsecond, as the text output writes them.
std::string LatencyText(util::Duration latency);

// The LATENCY cell: an answer's latency; on a request "…" while it waits, its
// latency once answered, "no answer" once timed out; "rtx N" on the Nth
// retransmission; "dup" on a capture duplicate, "dup resp" on a duplicate
// response, "unmatched" on an answer to no request seen. Empty for packets the
// tracker does not pair. color is the cell's colour name.
struct LatencyWord {
  std::string text;
  std::string_view color;
};
LatencyWord LatencyCell(const transaction::PacketFacts& facts);

// The store number of the packet that goes with one the tracker describes: a
// request's answer (while it has none, the request it repeats or whose
// identifier it reuses), an answer's request, a copy's original; -1 for none.
int64_t PairedNumber(const transaction::PacketFacts& facts);

// What the detail pane says of a packet's transaction: the tracker's facts,
// and the paired packet (PairedNumber), when the store still has it.
struct TransactionDetail {
  transaction::PacketFacts facts;
  radius::PacketRef paired;
  // Hidden attributes' clear values, only with --reveal-passwords.
  std::vector<transaction::RevealedValue> revealed;
};

// The detail pane's block: "Transaction", then the flags (retransmission of
// #N...), the paired packet's type, number and time, both latencies and the
// transmissions, as far as they apply. Markup; "" for a packet the tracker does
// not pair. Numbers count from 1, as the JSON output's do.
std::string TransactionBlock(const TransactionDetail& detail);

}  // namespace vexlon::tui
