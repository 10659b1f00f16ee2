/*
 * Finds, in one pass over a packet's attributes, the first attribute of each name the correlator
 * reads, and keeps one pointer per Field that Text, Address and ParsedAddress then read. A
 * compile-time index groups the wanted names by length, so each attribute is compared only with
 * names of its own length.
 */
#include "session/packet_fields.hpp"

namespace vexlon::session {
namespace {

struct Wanted {
  std::string_view name;
  Field field;
};

// Grouped by name length so one attribute is compared with at most three names.
constexpr Wanted kWanted[] = {
    {"User-Name", Field::UserName},
    {"NAS-IP-Address", Field::NASIPAddress},
    {"Acct-Session-Id", Field::AcctSessionId},
    {"Acct-Status-Type", Field::AcctStatusType},
    {"Framed-IP-Address", Field::FramedIPAddress},
    {"Acct-Session-Time", Field::AcctSessionTime},
    {"Acct-Input-Octets", Field::AcctInputOctets},
    {"Calling-Station-Id", Field::CallingStationId},
    {"Acct-Output-Octets", Field::AcctOutputOctets},
    {"Acct-Terminate-Cause", Field::AcctTerminateCause},
    {"Acct-Input-Gigawords", Field::AcctInputGigawords},
    {"Acct-Output-Gigawords", Field::AcctOutputGigawords},
};

// Length of Acct-Output-Gigawords, the longest name; SortedByLength checks that the last entry has
// it.
constexpr size_t kMaxLen = 21;

struct LengthIndex {
  // For each name length, the range of kWanted entries with that length.
  std::array<uint8_t, kMaxLen + 2> begin{};
};

// begin[len] is the first entry at least len long, so the entries of length len run from
// begin[len] up to begin[len + 1]; the extra slot serves length 21. User-Name (9) is entry 0 and
// NAS-IP-Address (14) is entry 1, so begin[9] = 0 and begin[10] through begin[14] = 1.
constexpr LengthIndex MakeIndex() {
  LengthIndex idx{};
  size_t i = 0;
  for (size_t len = 0; len <= kMaxLen + 1; ++len) {
    idx.begin[len] = static_cast<uint8_t>(i);
    while (i < std::size(kWanted) && kWanted[i].name.size() == len) ++i;
  }
  return idx;
}

constexpr LengthIndex kIndex = MakeIndex();

constexpr bool SortedByLength() {
  for (size_t i = 1; i < std::size(kWanted); ++i) {
    if (kWanted[i - 1].name.size() > kWanted[i].name.size()) return false;
  }
  return kWanted[std::size(kWanted) - 1].name.size() == kMaxLen;
}
// Reordering kWanted out of length order, or changing the longest name without kMaxLen, stops
// compilation here.
static_assert(SortedByLength());

}  // namespace

PacketFields::PacketFields(const radius::Packet& p) {
  size_t found = 0;
  for (const radius::AVP& a : p.Attributes()) {
    const std::string_view name = a.Name();
    // A longer name matches nothing and would index past kIndex.begin.
    if (name.size() > kMaxLen) continue;
    for (size_t i = kIndex.begin[name.size()]; i < kIndex.begin[name.size() + 1]; ++i) {
      if (kWanted[i].name != name) continue;
      auto& slot = avps_[static_cast<size_t>(kWanted[i].field)];
      if (slot == nullptr) {
        slot = &a;
        if (++found == kFields) return;
      }
      // The names in kWanted are distinct, so no later entry can match; a repeated attribute finds
      // its slot filled and is skipped, which keeps the first.
      break;
    }
  }
}

std::string_view PacketFields::Text(Field f) {
  const auto i = static_cast<size_t>(f);
  if (avps_[i] == nullptr) return {};
  return avps_[i]->ValueText(scratch_[i]);
}

std::optional<util::IPAddr> PacketFields::Address(Field f) const {
  const radius::AVP* a = Get(f);
  if (a == nullptr) return std::nullopt;
  if (radius::IsIPv4Type(a->DataType())) return a->IPAddrVal();
  if (a->DataType() == radius::AttrType::IPv6Addr) return a->IPv6AddrVal();
  return std::nullopt;
}

// Otherwise the text is parsed, as for a string attribute holding an address.
std::optional<util::IPAddr> PacketFields::ParsedAddress(Field f) {
  // An address attribute's text is the address itself: no need to print and parse.
  if (auto direct = Address(f)) return direct;
  const std::string_view text = Text(f);
  if (text.empty()) return std::nullopt;
  return util::IPAddr::Parse(text);
}

// When either side has a V4Value, the two match only on equal V4Values; otherwise the full
// addresses are compared.
bool SameAddressText(const util::IPAddr& a, const util::IPAddr& b) {
  const auto av = a.V4Value();
  const auto bv = b.V4Value();
  if (av || bv) return av == bv;
  return a == b;
}

}  // namespace vexlon::session
