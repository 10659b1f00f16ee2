/*
 * Renders filter syntax trees back into their fully parenthesized text, and destroys long AND/OR
 * chains without deep recursion. String starts an empty string and the root appends itself, each
 * node appending its own parts in turn. Binary chains nest to the left, so the destructor and
 * AppendString both walk the Left spine in a loop and recurse only into Right operands and leaves.
 */
#include "filter/ast.hpp"

#include <re2/re2.h>

#include "util/text.hpp"

namespace vexlon::filter {

std::string Node::String() const {
  std::string out;
  AppendString(out);
  return out;
}

std::string_view OpString(TokenType op) {
  switch (op) {
    case TokenType::Eq:
      return "==";
    case TokenType::Neq:
      return "!=";
    case TokenType::Lt:
      return "<";
    case TokenType::Lte:
      return "<=";
    case TokenType::Gt:
      return ">";
    case TokenType::Gte:
      return ">=";
    case TokenType::Contains:
      return "contains";
    case TokenType::Match:
      return "=~";
    case TokenType::In:
      return "in";
    default:
      // Any token that is not a comparison operator prints as "?".
      return "?";
  }
}

BinaryNode::~BinaryNode() {
  // Unlink the left spine one node at a time, so each node dies with a null Left.
  NodePtr next = std::move(Left);
  // Each binary node's Left is taken out before the node is freed, so its own destructor finds
  // Left null and stops at once. For ((a AND b) AND c), the loop takes a out of (a AND b), frees
  // (a AND b), then frees a.
  while (next && next->Kind() == NodeKind::Binary) {
    NodePtr inner = std::move(static_cast<BinaryNode&>(*next).Left);
    next = std::move(inner);
  }
}

void BinaryNode::AppendString(std::string& out) const {
  std::vector<const BinaryNode*> spine;
  const Node* leftmost = this;
  // Collects the binary nodes from the outermost down to the first operand that is not binary.
  while (leftmost->Kind() == NodeKind::Binary) {
    const auto& b = static_cast<const BinaryNode&>(*leftmost);
    spine.push_back(&b);
    leftmost = b.Left.get();
  }
  // All opening parentheses go first because the innermost pair is printed first. For a AND b OR
  // c, the spine holds two nodes, giving "((a AND b) OR c)".
  out.append(spine.size(), '(');
  leftmost->AppendString(out);
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    // Any operator other than Or prints as AND.
    out += (*it)->Op == TokenType::Or ? " OR " : " AND ";
    (*it)->Right->AppendString(out);
    out += ')';
  }
}

void UnaryNode::AppendString(std::string& out) const {
  // Op is not read here, so this always prints NOT.
  out += "(NOT ";
  Expr->AppendString(out);
  out += ')';
}

void ComparisonNode::AppendString(std::string& out) const {
  out += '(';
  Left->AppendString(out);
  out += ' ';
  out += OpString(Op);
  out += ' ';
  Right->AppendString(out);
  out += ')';
}

void ExistsNode::AppendString(std::string& out) const {
  out += "(exists ";
  out += Attr;
  out += ')';
}

void IdentNode::AppendString(std::string& out) const { out += Name; }

void StringNode::AppendString(std::string& out) const { util::AppendQuoted(out, Value); }

// Prints the literal as it was written rather than reformatting Value.
void NumberNode::AppendString(std::string& out) const { out += RawStr; }

void IPAddrNode::AppendString(std::string& out) const { out += Raw; }

void CIDRNode::AppendString(std::string& out) const { out += Raw; }

RegexNode::RegexNode(std::string pattern, std::unique_ptr<const re2::RE2> regex)
    : Node(NodeKind::Regex), Pattern(std::move(pattern)), Regex(std::move(regex)) {}

RegexNode::~RegexNode() = default;

void RegexNode::AppendString(std::string& out) const {
  out += '/';
  out += Pattern;
  out += '/';
}

void ListNode::AppendString(std::string& out) const {
  out += '[';
  for (size_t i = 0; i < Items.size(); ++i) {
    if (i > 0) out += ", ";
    Items[i]->AppendString(out);
  }
  out += ']';
}

}  // namespace vexlon::filter
