/*
 * Sorts RADIUS packet codes into requests and answers and pairs them. Family maps each known code
 * to the code of the request it belongs with, and 0 for anything unknown. IsAnswer and Answers
 * build on it.
 */
#include "transaction/codes.hpp"

#include "radius/attr_type.hpp"

namespace vexlon::transaction {
namespace {

using radius::code::kAccessRequest;
using radius::code::kAccountingRequest;
using radius::code::kCoARequest;
using radius::code::kDisconnectRequest;
using radius::code::kStatusServer;

}  // namespace

bool IsRequest(radius::PacketCode code) {
  return code == kAccessRequest || code == kAccountingRequest || code == kStatusServer || code == kDisconnectRequest ||
         code == kCoARequest;
}

// An answer is any known code that is not itself a request.
bool IsAnswer(radius::PacketCode code) { return !IsRequest(code) && Family(code) != 0; }

radius::PacketCode Family(radius::PacketCode code) {
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 11:
      return kAccessRequest;
    case 4:
    case 5:
      return kAccountingRequest;
    case 12:
      return kStatusServer;
    case 40:
    case 41:
    case 42:
      return kDisconnectRequest;
    case 43:
    case 44:
    case 45:
      return kCoARequest;
    default:
      return 0;
  }
}

bool Answers(radius::PacketCode answer, radius::PacketCode request) {
  if (!IsAnswer(answer) || !IsRequest(request)) return false;
  // A Status-Server may draw an Access or an Accounting answer. For example, Answers(2, 12) holds
  // because Family(2) is kAccessRequest.
  if (request == kStatusServer) return Family(answer) == kAccessRequest || Family(answer) == kAccountingRequest;
  return Family(answer) == request;
}

}  // namespace vexlon::transaction
