#pragma once
// The attribute and field names an expression reads, in written order.
#include <functional>
#include <string>

#include "filter/ast.hpp"

namespace vexlon::filter {

void ForEachName(const Node& root, const std::function<void(const std::string&)>& visit);

// Whether the expression reads what is known of a packet's transaction or its
// verdicts (the packet.* fields but packet.type): a walk of the store needs
// to look those up only then.
bool ReadsFacts(const Node& root);

}  // namespace vexlon::filter
