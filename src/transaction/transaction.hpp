#pragma once
// One request and its answer, as the tracker pairs them, and what it says of
// each packet it sees.
#include <cstdint>
#include <optional>
#include <string>

#include "radius/packet.hpp"
#include "transaction/checks.hpp"
#include "util/duration.hpp"
#include "util/ip.hpp"
#include "util/time.hpp"

namespace vexlon::transaction {

enum class Outcome : uint8_t { Pending, Answered, Unanswered };

struct Endpoint {
  std::optional<util::IPAddr> address;
  uint16_t port = 0;
  // "address:port", IPv6 in brackets; "" without an address.
  std::string ToString() const;
};

struct Transaction {
  int64_t request = -1;                // store number of the first transmission
  int64_t last_request = -1;           // of the latest transmission
  int64_t response = -1;               // of the answer, or -1
  radius::PacketCode code = 0;         // the request's
  radius::PacketCode result_code = 0;  // the answer's, or 0
  uint8_t identifier = 0;
  Endpoint client;
  Endpoint server;
  std::string user;
  std::string calling_station_id;
  std::string nas_ip;
  std::string reply_message;
  uint32_t transmissions = 1;
  util::Timestamp first_seen;
  util::Timestamp last_sent;
  util::Timestamp answered_at;
  Outcome outcome = Outcome::Pending;
  bool evicted = false;              // ended unanswered to keep the tracker's memory bounded
  radius::PacketRef request_packet;  // the first transmission, to filter and show it

  // From the first transmission (what the client waited) and from the latest
  // one before the answer (what the server took); none while unanswered.
  std::optional<util::Duration> Latency() const;
  std::optional<util::Duration> LatencyLast() const;
};

// What the tracker knows of one packet. Fixed when the packet arrives, except
// what a request learns later: its outcome, its answer and both latencies, and
// how many transmissions its transaction took.
enum class Role : uint8_t {
  None,               // not a request or answer the tracker pairs (or no addresses)
  Request,            // the first transmission of a request
  Retransmission,     // related: the first transmission
  ReusedIdentifier,   // a new request; related: the still unanswered request it reuses the identifier of
  Duplicate,          // the same datagram seen again at once (a capture artefact); related: the original
  Answer,             // related: the first transmission of the request it answers
  DuplicateResponse,  // an answer to a request already answered; related: that request
  Unmatched,          // an answer with no request seen
};

struct PacketFacts {
  Role role = Role::None;
  int64_t related = -1;
  uint32_t transmission = 1;  // a request's place among the transmissions: 2 is the first retransmission
  // The transaction's transmissions: a request's so far (its first
  // transmission's kept up to date; every one's once ended), an answer's when
  // it came.
  uint32_t transmissions = 1;
  // An answer's latencies; a request's too, once answered. From the first
  // transmission, and from the latest one before the answer.
  std::optional<util::Duration> latency;
  std::optional<util::Duration> latency_last;
  Outcome outcome = Outcome::Pending;  // a request's (first transmission or not)
  int64_t answer = -1;                 // a request's answer, once answered
  PacketChecks checks;                 // what the shared secret proves of it, and its hygiene flags

  bool IsRequestSide() const {
    return role == Role::Request || role == Role::Retransmission || role == Role::ReusedIdentifier;
  }
  friend bool operator==(const PacketFacts&, const PacketFacts&) = default;
};

}  // namespace vexlon::transaction
