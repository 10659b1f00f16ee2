#pragma once
// The attributes the correlator reads, found in one pass over a packet: the first
// attribute of each name (exact, case-sensitive), as Packet::Get would find it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "radius/packet.hpp"
#include "util/ip.hpp"

namespace vexlon::session {

enum class Field : uint8_t {
  UserName,
  NASIPAddress,
  CallingStationId,
  AcctSessionId,
  AcctStatusType,
  FramedIPAddress,
  AcctTerminateCause,
  AcctSessionTime,
  AcctInputOctets,
  AcctOutputOctets,
  AcctInputGigawords,
  AcctOutputGigawords,
  kCount,
};

class PacketFields {
 public:
  explicit PacketFields(const radius::Packet& p);

  const radius::AVP* Get(Field f) const { return avps_[static_cast<size_t>(f)]; }

  // The display text (Packet::GetString), "" when absent. The view stays valid as
  // long as the packet and this object do; texts already stored in the packet are
  // not copied.
  std::string_view Text(Field f);

  // The attribute's address when it is an address attribute holding one.
  std::optional<util::IPAddr> Address(Field f) const;
  // The text of the attribute parsed as an address ("NAS-IP-Address parsed as
  // an address"): absent when the attribute is, or when its text is no address.
  std::optional<util::IPAddr> ParsedAddress(Field f);

 private:
  static constexpr size_t kFields = static_cast<size_t>(Field::kCount);
  std::array<const radius::AVP*, kFields> avps_{};
  std::array<radius::ValueTextBuffer, kFields> scratch_;
};

// Whether the text forms of two addresses are equal, without printing them:
// IPv4-mapped IPv6 addresses print in dotted form, like IPv4.
bool SameAddressText(const util::IPAddr& a, const util::IPAddr& b);

}  // namespace vexlon::session
