#pragma once
// Which packets are requests, which answer them, and which requests an answer
// can answer: RFC 2865 (Access), 2866 (Accounting), 5997 (Status-Server) and
// 5176 (Disconnect and CoA).
//
// Inline, from one table: the tracker asks of every packet, and a call into
// another file for each question cost more than the answer.
#include <array>

#include "radius/attr_type.hpp"

namespace vexlon::transaction {

// By code: the request family, or 0; the requests themselves are marked.
struct CodeInfo {
  radius::PacketCode family = 0;
  bool request = false;
};

inline constexpr std::array<CodeInfo, 256> kCodeInfo = [] {
  using namespace radius::code;
  std::array<CodeInfo, 256> info{};
  for (const radius::PacketCode c : {kAccessRequest, kAccessAccept, kAccessReject, kAccessChallenge}) {
    info[c].family = kAccessRequest;
  }
  for (const radius::PacketCode c : {kAccountingRequest, kAccountingResponse}) info[c].family = kAccountingRequest;
  info[kStatusServer].family = kStatusServer;
  for (const radius::PacketCode c : {kDisconnectRequest, kDisconnectAck, kDisconnectNak}) {
    info[c].family = kDisconnectRequest;
  }
  for (const radius::PacketCode c : {kCoARequest, kCoAack, kCoAnak}) info[c].family = kCoARequest;
  for (const radius::PacketCode c :
       {kAccessRequest, kAccountingRequest, kStatusServer, kDisconnectRequest, kCoARequest}) {
    info[c].request = true;
  }
  return info;
}();

constexpr bool IsRequest(radius::PacketCode code) { return kCodeInfo[code].request; }
// The request family of a code (the code of the request it is or answers;
// Status-Server's family is its own), or 0 for other codes.
constexpr radius::PacketCode Family(radius::PacketCode code) { return kCodeInfo[code].family; }
constexpr bool IsAnswer(radius::PacketCode code) { return !IsRequest(code) && Family(code) != 0; }
// True when an answer with code `answer` can answer a request with code
// `request`: Access-Accept, -Reject and -Challenge answer an Access-Request
// (and Status-Server), Accounting-Response an Accounting-Request (and
// Status-Server), CoA-ACK/NAK a CoA-Request, Disconnect-ACK/NAK a
// Disconnect-Request.
constexpr bool Answers(radius::PacketCode answer, radius::PacketCode request) {
  if (!IsAnswer(answer) || !IsRequest(request)) return false;
  if (request == radius::code::kStatusServer) {
    return Family(answer) == radius::code::kAccessRequest || Family(answer) == radius::code::kAccountingRequest;
  }
  return Family(answer) == request;
}

}  // namespace vexlon::transaction
