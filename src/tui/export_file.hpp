#pragma once
// Writing listed packets to an export file. The default export directory is
// world-writable, so the file is opened without following a symbolic link at
// its path (another user could plant one there pointing at a file of ours)
// and without waiting for a reader when a FIFO sits at the path.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <functional>
#include <optional>
#include <vector>

#include "output/formatter.hpp"
#include "radius/packet.hpp"
#include "transaction/transaction.hpp"
#include "util/error.hpp"

namespace vexlon::tui {

// Where an export failed; each step has its own status message.
enum class ExportStep : uint8_t { Create, Formatter, Write, Flush };

struct ExportFailure {
  ExportStep step;
  util::Error error;
};

using ExportResult = std::expected<void, ExportFailure>;

// What an export writes of a packet besides the packet itself (its
// transaction's facts and verdicts, values revealed with --reveal-passwords),
// as the headless outputs write them. Filled per packet into a scratch that
// is reused, so a million-packet export holds one packet's worth at a time.
struct ExportScratch {
  std::optional<transaction::PacketFacts> facts;
  std::vector<transaction::RevealedValue> revealed;
};
// The context of the packet at index (in the packets exported).
using ExportContext = std::function<output::PacketContext(size_t index, const radius::Packet&, ExportScratch&)>;

// The packets an export writes, and what it knows of them (none: only the
// packets).
struct ExportList {
  ExportList() = default;
  ExportList(std::vector<radius::PacketRef> p, ExportContext c = {})  // NOLINT: a plain list converts
      : packets(std::move(p)), context(std::move(c)) {}
  std::vector<radius::PacketRef> packets;
  ExportContext context;
};

// Writes packets in order through the named formatter to fd (called name in
// errors), then flushes; stops at the first error. The descriptor stays open.
[[nodiscard]] ExportResult WriteExport(int fd, const std::string& name, std::string_view formatter,
                                       std::span<const radius::PacketRef> packets, const ExportContext& context = {});

// Creates path (util::CreateFileForWriting: a symbolic link at path is
// refused, an existing regular file is emptied), writes packets to it and
// closes it; a failing close counts as a failing flush (the data may not have
// reached the file).
[[nodiscard]] ExportResult ExportToFile(const std::string& path, std::string_view formatter,
                                        std::span<const radius::PacketRef> packets, const ExportContext& context = {});

}  // namespace vexlon::tui
