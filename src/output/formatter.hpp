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
#include <string_view>

#include "output/writer.hpp"
#include "radius/packet.hpp"
#include "util/error.hpp"

namespace vexlon::output {

class Formatter {
 public:
  virtual ~Formatter() = default;

  // Writes out whatever the formatter buffers, then flushes the stream; returns
  // the first error met (for CSV also one met by an earlier write). Call it after
  // the last packet, and whenever output should reach the reader now.
  virtual util::Status Flush() = 0;
  virtual util::Status WritePacket(const radius::Packet& packet) = 0;
};

// "text" or "" (text), "json", "csv" or "detail", in any letter case.
util::Result<std::unique_ptr<Formatter>> NewFormatter(std::string_view name, Writer& stream);

std::unique_ptr<Formatter> NewTextFormatter(Writer& stream);
std::unique_ptr<Formatter> NewJSONFormatter(Writer& stream);
std::unique_ptr<Formatter> NewCSVFormatter(Writer& stream);
std::unique_ptr<Formatter> NewDetailFormatter(Writer& stream);

}  // namespace vexlon::output
