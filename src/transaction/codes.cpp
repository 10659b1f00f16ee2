#include "transaction/codes.hpp"

namespace vexlon::transaction {
namespace {

constexpr radius::PacketCode kAccessRequest = 1;
constexpr radius::PacketCode kAccountingRequest = 4;
constexpr radius::PacketCode kStatusServer = 12;
constexpr radius::PacketCode kDisconnectRequest = 40;
constexpr radius::PacketCode kCoARequest = 43;

}  // namespace

bool IsRequest(radius::PacketCode code) {
  return code == kAccessRequest || code == kAccountingRequest || code == kStatusServer || code == kDisconnectRequest ||
         code == kCoARequest;
}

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
  if (request == kStatusServer) return Family(answer) == kAccessRequest || Family(answer) == kAccountingRequest;
  return Family(answer) == request;
}

}  // namespace vexlon::transaction
