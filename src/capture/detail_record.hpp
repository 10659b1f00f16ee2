#pragma once
// One record of a FreeRADIUS detail file (its attribute lines, "Name = value")
// made into a Packet. Records carry text, not wire bytes: names are typed
// through the dictionary and values are converted where the text says exactly
// what the value is; everything else keeps the text it was read from.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "radius/dictionary.hpp"
#include "radius/packet.hpp"
#include "radius/packet_builder.hpp"
#include "util/time.hpp"

namespace vexlon::capture {

// Turns records into packets, reusing its buffers and remembering the
// dictionary's answers from one record to the next. The dictionary must not
// change while the parser lives.
class DetailRecordParser {
 public:
  explicit DetailRecordParser(const radius::Dictionary& dict) : dict_(dict) {}

  // No packet for an empty list of lines.
  std::optional<radius::PacketRef> Parse(std::span<const std::string_view> lines, const util::Timestamp& record_time);

 private:
  struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Cache = std::unordered_map<std::string, const void*, TransparentHash, std::equal_to<>>;

  const radius::DictAttr* LookupAttr(std::string_view key, size_t position);
  const radius::DictValue* LookupValue(std::string_view key, const radius::DictAttr& attr, std::string_view text);
  void AddAttribute(std::string_view key, std::string_view value, size_t position);
  util::Timestamp LocalTime(int64_t unix_seconds);

  const radius::Dictionary& dict_;
  radius::PacketBuilder builder_;
  Cache attrs_;  // key as written -> DictAttr or nullptr
  // The key last seen at each line position: records of one file repeat their
  // keys in the same order, so most lookups end in one comparison.
  std::vector<std::pair<std::string, const radius::DictAttr*>> by_position_;
  Cache values_;  // attribute definition address, NUL, value text -> DictValue or nullptr
  std::string value_key_;
  std::vector<uint8_t> octets_;
  // The local zone of the last quarter hour a Timestamp line fell in.
  int64_t zone_block_ = INT64_MIN;
  util::Timestamp zone_of_block_;
};

// The packet a record's lines describe, stamped with the record time unless a
// Timestamp line says otherwise; none for an empty list of lines.
std::optional<radius::PacketRef> ParseDetailRecord(std::span<const std::string_view> lines,
                                                   const util::Timestamp& record_time, const radius::Dictionary& dict);

}  // namespace vexlon::capture
