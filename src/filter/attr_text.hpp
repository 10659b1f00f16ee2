#pragma once
// An attribute's display text for string comparisons, CONTAINS and regex
// matching, produced without allocating: text values are viewed in place and
// numbers, addresses and hex are written into a caller's buffer. It is exactly
// AVP::StringValue(), which stays the one definition of the text.
#include <string_view>

#include "radius/packet.hpp"

namespace vexlon::filter {

struct TextBuffer {
  // Room for the longest value the wire can carry as hex ("0x" + 2 x 253).
  char chars[512];
};

// The view is valid until buf is reused, the packet dies, or (for the rare
// forms written by StringValue itself, such as dates) the next call on this thread.
std::string_view DisplayText(const radius::AVP& avp, TextBuffer& buf);

}  // namespace vexlon::filter
