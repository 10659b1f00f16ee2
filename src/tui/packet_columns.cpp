/*
 * Turns the column names configured for the packet table into PacketColumn values, and turns
 * columns back into header words. kBuiltIn is the one table read in both directions.
 * ResolvePacketColumns matches each trimmed name against its words, ignoring ASCII case, before
 * asking the dictionary. ColumnHeader maps a built-in kind back to its word.
 */
#include "tui/packet_columns.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "util/text.hpp"

namespace vexlon::tui {
namespace {

using Kind = PacketColumn::Kind;

// The order of this table is the default column order DefaultPacketColumns produces.
constexpr std::array<std::pair<std::string_view, Kind>, 7> kBuiltIn = {{
    {"TIME", Kind::Time},
    {"TYPE", Kind::Type},
    {"USER", Kind::User},
    {"NAS", Kind::Nas},
    {"PORT", Kind::Port},
    {"RESULT", Kind::Result},
    {"LATENCY", Kind::Latency},
}};

// Names come from a YAML list; blanks around them are layout, not name.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<PacketColumn> DefaultPacketColumns() {
  std::vector<PacketColumn> columns;
  // Built-in columns leave attribute empty; only Kind::Attribute columns use it.
  for (const auto& [name, kind] : kBuiltIn) columns.push_back({kind, ""});
  return columns;
}

util::Result<std::vector<PacketColumn>> ResolvePacketColumns(const std::vector<std::string>& names,
                                                             const radius::Dictionary& dict) {
  if (names.empty()) return DefaultPacketColumns();
  std::vector<PacketColumn> columns;
  for (const std::string& raw : names) {
    // For example, " latency " trims to "latency" and matches LATENCY. A built-in word is tried
    // before the dictionary, so it wins over an attribute spelt the same.
    const std::string_view name = Trimmed(raw);
    bool found = false;
    for (const auto& [word, kind] : kBuiltIn) {
      if (util::EqualFoldASCII(name, word)) {
        columns.push_back({kind, ""});
        found = true;
        break;
      }
    }
    if (found) continue;
    if (const radius::DictAttr* attr = dict.LookupAttrByName(name)) {
      // The dictionary's spelling is stored, not the configured one, so the header shows the name
      // as the dictionary writes it.
      columns.push_back({Kind::Attribute, attr->Name});
      continue;
    }
    // The first unknown name ends resolution, and the columns matched before it are discarded.
    return util::Fail("display.columns: unknown column " + util::Quote(name) +
                      " (known: TIME, TYPE, USER, NAS, PORT, RESULT, LATENCY, or an attribute name the dictionaries "
                      "define)");
  }
  return columns;
}

std::string ColumnHeader(const PacketColumn& column) {
  if (column.kind == Kind::Attribute) return column.attribute;
  for (const auto& [word, kind] : kBuiltIn) {
    if (kind == column.kind) return std::string(word);
  }
  // Every kind except Attribute is listed in kBuiltIn, so this empty header is reached only by a
  // kind missing from that table.
  return {};
}

}  // namespace vexlon::tui
