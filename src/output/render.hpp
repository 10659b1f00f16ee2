#pragma once
// Pieces of packet text shared by the formats.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "radius/packet.hpp"
#include "util/duration.hpp"

namespace vexlon::output {

// The code's name, or Unknown-<code>.
void AppendCodeName(std::string& out, radius::PacketCode code);
void AppendUint(std::string& out, uint64_t v);

// Network text for a human reader: control characters and invalid UTF-8 shown as
// visible escapes (so the text cannot drive the terminal), optionally padded to
// width code points.
void AppendVisible(std::string& out, std::string_view text);
void AppendVisiblePadded(std::string& out, std::string_view text, size_t width);
// Pads what was appended to out since start with blanks to width code points.
void PadFrom(std::string& out, size_t start, size_t width);
// The attribute's display text, made visible as above.
void AppendVisibleValue(std::string& out, const radius::AVP& attr);
// Display text of the first attribute named name exactly, or nothing.
void AppendVisibleValueOf(std::string& out, const radius::Packet& packet, std::string_view name);

// Milliseconds with three decimals (microsecond precision): "12.345".
void AppendMillis(std::string& out, util::Duration d);

// "address:port" ("[address]:port" for IPv6), or nothing when the address is absent.
void AppendEndpoint(std::string& out, const std::optional<util::IPAddr>& ip, uint16_t port);

}  // namespace vexlon::output
