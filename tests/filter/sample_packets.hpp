#pragma once
// A hand-filled dictionary and a handful of packets that between them hold every
// kind of attribute a filter compares: text, named and plain integers, IPv4 and
// IPv6 addresses, a date, unknown octets, vendor attributes, repeated
// attributes, and names copied into the packet instead of interned.
#include <map>
#include <memory>
#include <string>

#include "radius/dictionary.hpp"
#include "radius/packet.hpp"

namespace vexlon::filter::testing {

struct SamplePackets {
  SamplePackets();

  std::unique_ptr<radius::Dictionary> dict;
  // A: Access-Request, B: Accounting-Request, C: Access-Reject, D: code 99 with
  // no attributes, E: Access-Accept whose names are copies (as detail files make them).
  std::map<char, radius::PacketRef> packets;
};

const SamplePackets& Samples();

}  // namespace vexlon::filter::testing
