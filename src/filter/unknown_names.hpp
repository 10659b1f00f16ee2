#pragma once
// Attribute names of a filter that the dictionary does not know. Such a name is
// no error (detail files may carry attributes under any name), but a typo or a
// wrong letter case silently matches nothing, so the user is told.
#include <string>
#include <vector>

#include "filter/ast.hpp"
#include "filter/filter.hpp"
#include "radius/dictionary.hpp"

namespace vexlon::filter {

struct UnknownName {
  std::string Name;        // as written in the expression
  std::string Suggestion;  // the known spelling when only the letter case differs, else ""
};

// The names in attribute position (left of a comparison, after EXISTS) that
// the dictionary does not define with exactly this spelling, each once, in the
// order they first appear. packet.type is known.
std::vector<UnknownName> UnknownNames(const Node& root, const radius::Dictionary& dict);
// The same for a compiled filter; none for no filter.
std::vector<UnknownName> UnknownNames(const Filter* filter, const radius::Dictionary& dict);

// One line for people: "packet.Type (did you mean packet.type?), Usr-Name".
std::string UnknownNamesText(const std::vector<UnknownName>& names);

}  // namespace vexlon::filter
