/*
 * Maps attribute data types and packet codes to and from their names using fixed constant tables.
 * Dictionary type words are resolved through kTypeWords, where several words share one type, and
 * display words come from kTypeDisplay indexed by the enum value. Code-to-name lookups read a
 * 256-entry table built once from kCodeNames, while name-to-code lookups scan kCodeNames itself.
 */
#include "radius/attr_type.hpp"

#include <array>
#include <utility>

namespace vexlon::radius {
namespace {

// Aliases map to the same type, e.g. "uint8" and "byte" both give Byte. The lookup is a
// case-sensitive linear scan.
constexpr std::pair<std::string_view, AttrType> kTypeWords[] = {
    {"octets", AttrType::Octets},     {"string", AttrType::String},     {"text", AttrType::Text},
    {"integer", AttrType::Integer},   {"uint32", AttrType::Uint32},     {"ipaddr", AttrType::IPAddr},
    {"ipv4addr", AttrType::IPv4Addr}, {"ipv6addr", AttrType::IPv6Addr}, {"date", AttrType::Date},
    {"vsa", AttrType::VSA},           {"ifid", AttrType::IfID},         {"ipv6prefix", AttrType::IPv6Prefix},
    {"byte", AttrType::Byte},         {"uint8", AttrType::Byte},        {"short", AttrType::Short},
    {"uint16", AttrType::Short},      {"signed", AttrType::Signed},     {"int32", AttrType::Signed},
    {"combo-ip", AttrType::ComboIP},  {"tlv", AttrType::TLV},           {"integer64", AttrType::Integer64},
    {"uint64", AttrType::Integer64},
};

// Entries must follow the AttrType numbering 0 to 17. Several types share a word: Text (2)
// displays as "string", Uint32 (4) as "integer" and IPv4Addr (6) as "ipaddr".
constexpr std::string_view kTypeDisplay[] = {
    "octets", "string", "string",     "integer", "integer", "ipaddr", "ipaddr",   "ipv6addr", "date",
    "vsa",    "ifid",   "ipv6prefix", "byte",    "short",   "signed", "combo-ip", "tlv",      "integer64",
};

constexpr std::pair<PacketCode, std::string_view> kCodeNames[] = {
    {1, "Access-Request"},
    {2, "Access-Accept"},
    {3, "Access-Reject"},
    {4, "Accounting-Request"},
    {5, "Accounting-Response"},
    {11, "Access-Challenge"},
    {12, "Status-Server"},
    {13, "Status-Client"},
    {40, "Disconnect-Request"},
    {41, "Disconnect-ACK"},
    {42, "Disconnect-NAK"},
    {43, "CoA-Request"},
    {44, "CoA-ACK"},
    {45, "CoA-NAK"},
};

// Indexed by code for the packet path: one array read per lookup.
const std::array<std::string_view, 256>& CodeTable() {
  // This is built on the first call; initialising a function-local static is thread-safe in C++.
  // Codes missing from kCodeNames stay empty views.
  static const auto kTable = [] {
    std::array<std::string_view, 256> t{};
    for (const auto& [c, name] : kCodeNames) t[c] = name;
    return t;
  }();
  return kTable;
}

}  // namespace

std::string_view AttrTypeString(AttrType t) {
  auto i = static_cast<int>(t);
  // This range check catches values outside the enumerators, such as one cast from a plain
  // integer.
  if (i < 0 || i >= static_cast<int>(std::size(kTypeDisplay))) return "unknown";
  return kTypeDisplay[i];
}

AttrType ParseAttrType(std::string_view word) {
  for (const auto& [w, t] : kTypeWords) {
    if (w == word) return t;
  }
  // An unrecognised word makes the attribute raw octets.
  return AttrType::Octets;
}

// PacketCode is uint8_t, so every code is a valid index into the 256-entry table.
std::string_view PacketCodeName(PacketCode code) { return CodeTable()[code]; }

std::string PacketCodeString(PacketCode code) {
  auto name = PacketCodeName(code);
  if (!name.empty()) return std::string(name);
  // For example, code 99 gives "Unknown-99".
  return "Unknown-" + std::to_string(code);
}

std::optional<PacketCode> PacketCodeFromName(std::string_view name) {
  for (const auto& [c, n] : kCodeNames) {
    if (n == name) return c;
  }
  return std::nullopt;
}

}  // namespace vexlon::radius
