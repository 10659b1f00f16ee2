#include "capture/detail_record.hpp"

#include <charconv>
#include <cstring>
#include <type_traits>
#include <vector>

#include "capture/detail_timestamp.hpp"
#include "radius/attr_type.hpp"
#include "util/ip.hpp"
#include "util/text.hpp"

namespace vexlon::capture {
namespace {

using radius::AttrType;

// Bounds the dictionary answers remembered, so a file full of made-up names
// cannot grow them without end.
constexpr size_t kMaxCached = 4096;
// Line positions whose last key is remembered.
constexpr size_t kMaxPositions = 128;
// Records are stamped in quarter hours whose zone is looked up once; a change
// of offset within one shows as different zones at its two ends.
constexpr int64_t kZoneBlock = 900;
// Beyond this, seconds do not fit a count of nanoseconds.
constexpr int64_t kNanosLimit = INT64_MAX / 1000000000 - kZoneBlock;

// The instants a timestamp can show (years 1 to 9999).
constexpr int64_t kFirstSecond = util::Timestamp::kZeroUnixSeconds;
constexpr int64_t kLastSecond = 253402300799;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimQuotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

template <class T>
std::optional<T> ParseDecimal(std::string_view s) {
  // Signed numbers may carry a sign, "+" as well as "-"; unsigned ones none.
  if constexpr (std::is_signed_v<T>) {
    if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
  }
  T v{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// "0x0a0b..." back into its octets; false for anything else (including "0x"
// alone, which is better shown as written).
bool DecodeHexOctets(std::string_view s, std::vector<uint8_t>& out) {
  if (s.size() < 4 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X') || s.size() % 2 != 0) return false;
  if ((s.size() - 2) / 2 > 0xffff) return false;
  out.clear();
  for (size_t i = 2; i < s.size(); i += 2) {
    int hi = util::HexDigitValue(s[i]), lo = util::HexDigitValue(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

bool IsDecimal(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Whether a value text can be the name of one of the attribute's values. Counters
// and other numbers of attributes without named values need no lookup.
bool MayBeNamed(const radius::DictAttr& attr, std::string_view text) {
  return !IsDecimal(text) || (attr.values != nullptr && !attr.values->empty());
}

bool IsNamedIntegerType(AttrType t) { return radius::IsIntegerType(t) || t == AttrType::Byte || t == AttrType::Short; }

// FreeRADIUS writes a tagged attribute (RFC 2868) as "Name:tag = value", the
// tag in decimal from 0 to 31. Attribute names hold no colon, so a key that
// ends so is that attribute with that tag.
struct TaggedKey {
  std::string_view name;
  std::optional<uint8_t> tag;
};

TaggedKey SplitTag(std::string_view key) {
  const size_t colon = key.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return {key, std::nullopt};
  std::string_view digits = key.substr(colon + 1);
  if (digits.empty() || digits.size() > 2 || !IsDecimal(digits)) return {key, std::nullopt};
  auto tag = ParseDecimal<uint32_t>(digits);
  if (!tag || *tag > 31) return {key, std::nullopt};
  return {key.substr(0, colon), static_cast<uint8_t>(*tag)};
}

}  // namespace

const radius::DictAttr* DetailRecordParser::LookupAttr(std::string_view key, size_t position) {
  if (position < by_position_.size() && by_position_[position].first == key) return by_position_[position].second;
  const radius::DictAttr* attr;
  if (auto it = attrs_.find(key); it != attrs_.end()) {
    attr = static_cast<const radius::DictAttr*>(it->second);
  } else {
    attr = dict_.LookupAttrByName(key);
    if (attrs_.size() >= kMaxCached) attrs_.clear();
    attrs_.emplace(std::string(key), attr);
  }
  if (position < kMaxPositions) {
    if (position >= by_position_.size()) by_position_.resize(position + 1);
    by_position_[position].first.assign(key);
    by_position_[position].second = attr;
  }
  return attr;
}

const radius::DictValue* DetailRecordParser::LookupValue(std::string_view key, const radius::DictAttr& attr,
                                                         std::string_view text) {
  value_key_.assign(reinterpret_cast<const char*>(&attr), sizeof(&attr));
  value_key_ += '\0';
  value_key_.append(text);
  if (auto it = values_.find(value_key_); it != values_.end()) {
    return static_cast<const radius::DictValue*>(it->second);
  }
  const radius::DictValue* value = dict_.LookupValueByName(key, text);
  if (values_.size() >= kMaxCached) values_.clear();
  values_.emplace(value_key_, value);
  return value;
}

util::Timestamp DetailRecordParser::LocalTime(int64_t unix_seconds) {
  // Looking the zone up is the cost, and consecutive records share it: keep it
  // for a quarter hour when the zone is the same at both ends of it.
  if (unix_seconds > kNanosLimit || unix_seconds < -kNanosLimit) return util::Timestamp::FromUnixLocal(unix_seconds);
  int64_t block = unix_seconds >= 0 ? unix_seconds / kZoneBlock : (unix_seconds - kZoneBlock + 1) / kZoneBlock;
  if (block != zone_block_) {
    util::Timestamp first = util::Timestamp::FromUnixLocal(block * kZoneBlock);
    util::Timestamp last = util::Timestamp::FromUnixLocal(block * kZoneBlock + kZoneBlock - 1);
    if (first.UTCOffset() != last.UTCOffset() || first.Zone() != last.Zone()) {
      zone_block_ = INT64_MIN;
      return util::Timestamp::FromUnixLocal(unix_seconds);
    }
    zone_block_ = block;
    zone_of_block_ = first;
  }
  return util::Timestamp::InZone(unix_seconds * 1000000000, zone_of_block_.UTCOffset(), zone_of_block_.Zone());
}

void DetailRecordParser::AddAttribute(std::string_view written_key, std::string_view value, size_t position) {
  const auto [key, tag] = SplitTag(written_key);
  const radius::DictAttr* def = LookupAttr(key, position);
  if (def == nullptr) {
    builder_.BeginAttr(0, 0, 0);
  } else if (def->VendorID != 0) {
    // Shaped as the wire gives a vendor's attribute.
    builder_.BeginAttr(26, def->VendorID, def->Type);
  } else {
    builder_.BeginAttr(static_cast<uint8_t>(def->Type), 0, 0);
  }
  if (tag) builder_.SetTag(*tag);
  // The name is the key as written; when it is the dictionary's own spelling,
  // the packet points at the dictionary's copy, which filters compare by address.
  if (def != nullptr && key == def->Name) {
    builder_.SetName(def->name_ref);
  } else {
    builder_.SetNameCopy(key);
  }
  builder_.SetFromText();
  AttrType type = def ? def->DataType : AttrType::String;
  builder_.SetDataType(type);
  if (def == nullptr) {
    builder_.SetString(value);
    return;
  }

  switch (type) {
    case AttrType::Integer:
    case AttrType::Uint32:
      if (const radius::DictValue* named = MayBeNamed(*def, value) ? LookupValue(key, *def, value) : nullptr) {
        builder_.SetInteger(named->Value);
        builder_.SetString(named->ValueName);
      } else if (auto number = ParseDecimal<uint32_t>(value)) {
        builder_.SetInteger(*number);
      } else {
        // A value name this dictionary lacks (the server's may have more), or
        // no number at all: the text it was written with, not a made-up 0.
        builder_.SetString(value);
      }
      return;
    case AttrType::IPAddr:
    case AttrType::IPv4Addr: {
      auto ip = util::IPAddr::Parse(value);
      auto v4 = ip ? ip->V4Value() : std::nullopt;
      if (v4) {
        uint8_t b[4] = {static_cast<uint8_t>(*v4 >> 24), static_cast<uint8_t>(*v4 >> 16),
                        static_cast<uint8_t>(*v4 >> 8), static_cast<uint8_t>(*v4)};
        builder_.SetIPv4(b);
      } else {
        builder_.SetString(value);  // shown as written rather than as no address
      }
      return;
    }
    case AttrType::IPv6Addr: {
      auto ip = util::IPAddr::Parse(value);
      if (ip && ip->IsV6()) {
        builder_.SetIPv6(ip->Bytes().data());
      } else if (ip) {
        uint8_t mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        std::memcpy(mapped + 12, ip->Bytes().data(), 4);
        builder_.SetIPv6(mapped);
      } else {
        builder_.SetString(value);
      }
      return;
    }
    case AttrType::Octets:
      if (DecodeHexOctets(value, octets_)) {
        builder_.SetRawValue(octets_);
      } else {
        builder_.SetString(value);
      }
      return;
    case AttrType::Date:
      if (auto seconds = ParseDetailDate(value)) {
        builder_.SetDate(*seconds);
      } else {
        builder_.SetString(value);
      }
      return;
    case AttrType::Byte:
    case AttrType::Short:
    case AttrType::Signed: {
      // Shown as written (these display from wire bytes, which a record lacks);
      // the number is kept for readers of the integer value.
      std::optional<uint32_t> number;
      std::string_view shown = value;
      if (IsNamedIntegerType(type) && MayBeNamed(*def, value)) {
        if (const radius::DictValue* named = LookupValue(key, *def, value)) {
          number = named->Value;
          shown = named->ValueName;
        }
      }
      if (!number && type == AttrType::Signed) {
        if (auto n = ParseDecimal<int32_t>(value)) number = static_cast<uint32_t>(*n);
      } else if (!number) {
        auto n = ParseDecimal<uint32_t>(value);
        uint32_t limit = type == AttrType::Byte ? 0xff : 0xffff;
        if (n && *n <= limit) number = *n;
      }
      if (number) builder_.SetInteger(*number);
      builder_.SetString(shown);
      return;
    }
    default:
      builder_.SetString(value);
      return;
  }
}

std::optional<radius::PacketRef> DetailRecordParser::Parse(std::span<const std::string_view> lines,
                                                           const util::Timestamp& record_time) {
  if (lines.empty()) return std::nullopt;
  builder_.Reset();
  builder_.SetTimestamp(record_time);
  std::optional<util::IPAddr> src_ip, dst_ip;
  uint16_t src_port = 0, dst_port = 0;
  bool has_packet_type = false, has_status_type = false;
  size_t position = 0;

  for (std::string_view raw : lines) {
    std::string_view line = TrimSpace(raw);
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = TrimSpace(line.substr(0, eq));
    std::string_view value = TrimQuotes(TrimSpace(line.substr(eq + 1)));

    if (key == "Timestamp") {
      auto seconds = ParseDecimal<int64_t>(value);
      if (seconds && *seconds >= kFirstSecond && *seconds <= kLastSecond) builder_.SetTimestamp(LocalTime(*seconds));
    } else if (key == "Packet-Type") {
      has_packet_type = true;
      if (auto code = radius::PacketCodeFromName(value)) builder_.SetCode(*code);
    } else if (key == "Packet-Dst-Port") {
      if (auto port = ParseDecimal<uint16_t>(value)) dst_port = *port;
    } else if (key == "Packet-Src-Port") {
      if (auto port = ParseDecimal<uint16_t>(value)) src_port = *port;
    } else if (key == "Client-IP-Address" || key == "Packet-Src-IP-Address") {
      src_ip = util::IPAddr::Parse(value);
    } else if (key == "Packet-Dst-IP-Address") {
      dst_ip = util::IPAddr::Parse(value);
    } else {
      AddAttribute(key, value, position++);
      if (util::EqualFoldASCII(key, "Acct-Status-Type")) has_status_type = true;
    }
  }
  // FreeRADIUS writes no Packet-Type line into accounting detail files; its own
  // detail reader takes a record with an Acct-Status-Type for an
  // Accounting-Request, and so does this one.
  if (!has_packet_type && has_status_type) builder_.SetCode(radius::code::kAccountingRequest);
  builder_.SetSource(src_ip, src_port);
  builder_.SetDestination(dst_ip, dst_port);
  return builder_.Build();
}

std::optional<radius::PacketRef> ParseDetailRecord(std::span<const std::string_view> lines,
                                                   const util::Timestamp& record_time, const radius::Dictionary& dict) {
  DetailRecordParser parser(dict);
  return parser.Parse(lines, record_time);
}

}  // namespace vexlon::capture
