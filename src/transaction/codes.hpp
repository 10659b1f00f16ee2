#pragma once
// Which packets are requests, which answer them, and which requests an answer
// can answer: RFC 2865 (Access), 2866 (Accounting), 5997 (Status-Server) and
// 5176 (Disconnect and CoA).
#include "radius/packet.hpp"

namespace vexlon::transaction {

bool IsRequest(radius::PacketCode code);
bool IsAnswer(radius::PacketCode code);
// True when an answer with code `answer` can answer a request with code
// `request`: Access-Accept, -Reject and -Challenge answer an Access-Request
// (and Status-Server), Accounting-Response an Accounting-Request (and
// Status-Server), CoA-ACK/NAK a CoA-Request, Disconnect-ACK/NAK a
// Disconnect-Request.
bool Answers(radius::PacketCode answer, radius::PacketCode request);
// The request family of a code (the code of the request it is or answers;
// Status-Server's family is its own), or 0 for other codes.
radius::PacketCode Family(radius::PacketCode code);

}  // namespace vexlon::transaction
