/*
 * Collects the attribute names of a filter tree that the dictionary does not spell exactly.
 * ForEachName walks the tree, and Check skips packet fields and repeats, then looks each name up.
 * When only the case differs, it keeps the dictionary's spelling as a suggestion. UnknownNamesText
 * joins the result into one line for display.
 */
#include "filter/unknown_names.hpp"

#include <algorithm>

#include "filter/evaluator.hpp"
#include "filter/names.hpp"
#include "util/text.hpp"

namespace vexlon::filter {
namespace {

constexpr std::string_view kPacketType = "packet.type";

void Check(const std::string& name, const radius::Dictionary& dict, std::vector<UnknownName>& out) {
  // Names in kPacketFields belong to the filter itself and are never dictionary attributes.
  if (std::find(std::begin(kPacketFields), std::end(kPacketFields), name) != std::end(kPacketFields)) return;
  // A linear scan keeps only the first occurrence, so the result stays in order of first
  // appearance.
  if (std::any_of(out.begin(), out.end(), [&](const UnknownName& u) { return u.Name == name; })) return;
  // The dictionary's lookup ignores case; the filter's comparison does not.
  const radius::DictAttr* def = dict.LookupAttrByName(name);
  // A hit that differs only in case, such as user-name for User-Name, falls through and is
  // reported with User-Name as its suggestion.
  if (def != nullptr && def->Name == name) return;
  UnknownName unknown{name, def != nullptr ? def->Name : std::string()};
  // A case variant such as Packet.Type, which the dictionary does not know, is pointed at
  // packet.type.
  if (def == nullptr && util::EqualFoldASCII(name, kPacketType)) unknown.Suggestion = kPacketType;
  out.push_back(std::move(unknown));
}

}  // namespace

std::vector<UnknownName> UnknownNames(const Node& root, const radius::Dictionary& dict) {
  std::vector<UnknownName> out;
  ForEachName(root, [&](const std::string& name) { Check(name, dict, out); });
  return out;
}

std::vector<UnknownName> UnknownNames(const Filter* filter, const radius::Dictionary& dict) {
  if (filter == nullptr) return {};
  return UnknownNames(filter->Root(), dict);
}

std::string UnknownNamesText(const std::vector<UnknownName>& names) {
  std::string out;
  for (const UnknownName& u : names) {
    if (!out.empty()) out += ", ";
    out += u.Name;
    if (!u.Suggestion.empty()) out += " (did you mean " + u.Suggestion + "?)";
  }
  return out;
}

}  // namespace vexlon::filter
