#pragma once
// Which columns the packet table shows, in which order: the built-in ones
// (TIME TYPE USER NAS PORT RESULT LATENCY) and any attribute the dictionary
// knows, as display.columns in the configuration file names them. Resolved
// once at startup, so a misspelt name stops the program with a message
// instead of showing an empty column.
#include <string>
#include <vector>

#include "radius/dictionary.hpp"
#include "util/error.hpp"

namespace vexlon::tui {

struct PacketColumn {
  enum class Kind : uint8_t { Time, Type, User, Nas, Port, Result, Latency, Attribute };
  Kind kind = Kind::Time;
  // The attribute's name as the dictionary spells it (Kind::Attribute).
  std::string attribute;
  friend bool operator==(const PacketColumn&, const PacketColumn&) = default;
};

// The table's columns when the configuration names none: all seven built-in ones.
std::vector<PacketColumn> DefaultPacketColumns();

// The columns names stands for, in its order. A built-in name matches in any
// case ("time", "Latency"); any other name must be an attribute of dict (in
// any case). Empty names: the defaults. Error: "display.columns: unknown
// column \"X\" (...)".
util::Result<std::vector<PacketColumn>> ResolvePacketColumns(const std::vector<std::string>& names,
                                                             const radius::Dictionary& dict);

// The header text of a column: the built-in word, or the attribute's name.
std::string ColumnHeader(const PacketColumn& column);

}  // namespace vexlon::tui
