#pragma once
// Whether one expression can only match fewer packets than another. Typing a
// filter mostly narrows it: a contains value grows a character at a time, a
// term is added with AND. Where the new expression matches a subset of what
// the old one did, the packets listed under the old one are all that need
// matching again, not the whole store.
#include "filter/ast.hpp"

namespace vexlon::filter {

// True when every packet narrower matches, wider matches too, as far as the
// shapes of the two expressions show it; false when that is not certain.
bool Narrows(const Node& narrower, const Node& wider);

}  // namespace vexlon::filter
