#pragma once
// Parses a filter expression into its syntax tree by precedence climbing:
// NOT binds tighter than AND, AND tighter than OR, and a comparison is a single
// operand, so NOT applies to a whole comparison.
#include <string_view>

#include "filter/ast.hpp"
#include "util/error.hpp"

namespace vexlon::filter {

// Parentheses, NOTs and brackets may nest this deep; deeper input is refused
// rather than risking the stack. Chains of AND and OR are not nesting: any
// number of terms may be joined.
inline constexpr int kMaxNesting = 256;

// The tree of the whole input, or the first error: a lexer error as Lexer
// reports it, or a syntax error "parse error at position %d: %s". Both are of
// kind Parse and carry the offending token's pos, line and col.
util::Result<NodePtr> Parse(std::string_view input);

}  // namespace vexlon::filter
