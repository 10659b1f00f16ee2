#pragma once
// Packet output formats: aligned text, one JSON object per line, CSV with fixed
// columns, and FreeRADIUS detail-file records. A formatter writes each packet as
// it comes and keeps none.
//
// Errors: WritePacket returns the first error of its stream and writes nothing
// more of that packet; what was already written stays written and the formatter
// is not reset, so callers stop at the first error. When the stream buffers (an
// FdWriter, or the CSV formatter's own 4096-byte buffer), a failing destination
// shows only when a buffer is written out: at a later WritePacket or at Flush.
// The headless run therefore treats an error of Flush, which it calls whenever
// the packet queue runs empty, exactly like an error of WritePacket.
//
// A formatter is used by one thread at a time and never closes its stream.
#include <memory>
#include <span>
#include <string_view>

#include "output/writer.hpp"
#include "radius/packet.hpp"
#include "transaction/transaction.hpp"
#include "util/error.hpp"

namespace vexlon::output {

// What is known of a packet beyond its bytes: its store number (its place
// among the run's decoded packets, from 0) and what the transaction tracker
// says of it (with what the shared secret proves of it). Either may be absent.
// revealed holds the clear values of hidden attributes, only when the
// operator asked for them (--reveal-passwords); formats that show values
// show those instead, marked.
struct PacketContext {
  int64_t number = -1;
  const transaction::PacketFacts* facts = nullptr;
  std::span<const transaction::RevealedValue> revealed;
};

// The revealed value of the attribute at index, or null.
const transaction::RevealedValue* RevealedAt(const PacketContext& context, size_t index);

class Formatter {
 public:
  virtual ~Formatter() = default;

  // Writes out whatever the formatter buffers, then flushes the stream; returns
  // the first error met (for CSV also one met by an earlier write). Call it after
  // the last packet, and whenever output should reach the reader now.
  virtual util::Status Flush() = 0;
  virtual util::Status WritePacket(const radius::Packet& packet, const PacketContext& context) = 0;
  util::Status WritePacket(const radius::Packet& packet) { return WritePacket(packet, PacketContext{}); }
  // The transactions format writes transactions as they end instead of packets.
  virtual bool WritesTransactions() const { return false; }
  virtual util::Status WriteTransaction(const transaction::Transaction& /*tx*/) { return {}; }
};

// "text" or "" (text), "json", "csv", "detail" or "transactions", in any letter case.
util::Result<std::unique_ptr<Formatter>> NewFormatter(std::string_view name, Writer& stream);

std::unique_ptr<Formatter> NewTextFormatter(Writer& stream);
std::unique_ptr<Formatter> NewJSONFormatter(Writer& stream);
std::unique_ptr<Formatter> NewCSVFormatter(Writer& stream);
std::unique_ptr<Formatter> NewDetailFormatter(Writer& stream);
std::unique_ptr<Formatter> NewTransactionsFormatter(Writer& stream);

}  // namespace vexlon::output
