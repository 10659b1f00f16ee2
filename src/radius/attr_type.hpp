#pragma once
// Attribute data types and packet codes with their fixed name tables.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexlon::radius {

enum class AttrType : int8_t {
  Octets = 0,
  String = 1,
  Text = 2,
  Integer = 3,
  Uint32 = 4,
  IPAddr = 5,
  IPv4Addr = 6,
  IPv6Addr = 7,
  Date = 8,
  VSA = 9,
  IfID = 10,
  IPv6Prefix = 11,
  Byte = 12,
  Short = 13,
  Signed = 14,
  ComboIP = 15,
  TLV = 16,
  Integer64 = 17,
};

// The display word: "octets", "string", "integer", ... ("unknown" out of range).
std::string_view AttrTypeString(AttrType t);
// Dictionary type word to type; words are exact ("uint32", not "UINT32"); an
// unknown word is Octets.
AttrType ParseAttrType(std::string_view word);

inline bool IsStringType(AttrType t) { return t == AttrType::String || t == AttrType::Text; }
inline bool IsIntegerType(AttrType t) { return t == AttrType::Integer || t == AttrType::Uint32; }
inline bool IsIPv4Type(AttrType t) { return t == AttrType::IPAddr || t == AttrType::IPv4Addr; }

using PacketCode = uint8_t;

// "Access-Request" ... or "Unknown-<code>".
std::string PacketCodeString(PacketCode code);
// The table name, or an empty view for codes without one.
std::string_view PacketCodeName(PacketCode code);
// Exact-case lookup in the table of fourteen names.
std::optional<PacketCode> PacketCodeFromName(std::string_view name);

namespace code {
inline constexpr PacketCode kAccessRequest = 1;
inline constexpr PacketCode kAccessAccept = 2;
inline constexpr PacketCode kAccessReject = 3;
inline constexpr PacketCode kAccountingRequest = 4;
inline constexpr PacketCode kAccountingResponse = 5;
inline constexpr PacketCode kAccessChallenge = 11;
inline constexpr PacketCode kStatusServer = 12;
inline constexpr PacketCode kStatusClient = 13;
inline constexpr PacketCode kDisconnectRequest = 40;
inline constexpr PacketCode kDisconnectAck = 41;
inline constexpr PacketCode kDisconnectNak = 42;
inline constexpr PacketCode kCoARequest = 43;
inline constexpr PacketCode kCoAack = 44;
inline constexpr PacketCode kCoAnak = 45;
}  // namespace code

}  // namespace vexlon::radius
