#pragma once
// One correlated user session: an authentication exchange, the accounting records
// that follow it and any change-of-authorization request aimed at it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "radius/packet.hpp"
#include "util/duration.hpp"
#include "util/ip.hpp"
#include "util/time.hpp"

namespace vexlon::session {

enum State : uint8_t {
  StatePending = 0,   // authentication under way, or accounting that set no state
  StateActive = 1,    // accepted, or started or updated by accounting
  StateEnded = 2,     // accounting Stop seen
  StateRejected = 3,  // Access-Reject seen
};

struct Session {
  std::string UserName;
  std::string AcctSessionID;
  std::optional<util::IPAddr> NASIPAddress;
  std::optional<util::IPAddr> FramedIP;
  std::string CallingStation;
  session::State State = StatePending;
  util::Timestamp StartTime;
  util::Timestamp EndTime;  // zero until an accounting Stop
  uint32_t SessionTime = 0;
  uint64_t InputOctets = 0;
  uint64_t OutputOctets = 0;
  uint32_t InputGigawords = 0;
  uint32_t OutputGigawords = 0;
  std::string TerminateCause;
  std::vector<radius::PacketRef> Packets;  // in the order they were attached

  // The reported Acct-Session-Time when there is one, else the span from start
  // to Stop, else the time elapsed since the start (so an open session grows).
  util::Duration Duration() const;
  util::Duration Duration(const util::Timestamp& now) const;

  // Counters with their gigaword overflow folded in.
  uint64_t TotalInputBytes() const { return (uint64_t{InputGigawords} << 32) + InputOctets; }
  uint64_t TotalOutputBytes() const { return (uint64_t{OutputGigawords} << 32) + OutputOctets; }
};

}  // namespace vexlon::session
