#include "filter/narrowing.hpp"

#include <algorithm>
#include <string_view>

#include "filter/evaluator.hpp"
#include "util/text.hpp"

namespace vexlon::filter {
namespace {

// Chains nest to the left as deep as they are long; past this depth the
// answer is "not certain" rather than a deep recursion.
constexpr int kMaxDepth = 32;

bool IsPacketField(std::string_view name) {
  return std::find(std::begin(kPacketFields), std::end(kPacketFields), name) != std::end(kPacketFields);
}

const std::string* AttributeOf(const ComparisonNode& c) {
  if (c.Left->Kind() != NodeKind::Ident) return nullptr;
  const std::string& name = static_cast<const IdentNode&>(*c.Left).Name;
  return IsPacketField(name) ? nullptr : &name;
}

// The subset relation, a within b.
bool Within(const Node& a, const Node& b, int depth) {
  if (depth > kMaxDepth) return false;
  ++depth;
  if (a.String() == b.String()) return true;
  const auto* a_binary = a.Kind() == NodeKind::Binary ? static_cast<const BinaryNode*>(&a) : nullptr;
  const auto* b_binary = b.Kind() == NodeKind::Binary ? static_cast<const BinaryNode*>(&b) : nullptr;
  if (a_binary != nullptr && a_binary->Op == TokenType::And) {
    // Either term of a conjunction bounds it.
    if (Within(*a_binary->Left, b, depth) || Within(*a_binary->Right, b, depth)) return true;
  }
  if (a_binary != nullptr && a_binary->Op == TokenType::Or) {
    // A union lies within what holds both its terms.
    if (Within(*a_binary->Left, b, depth) && Within(*a_binary->Right, b, depth)) return true;
  }
  if (b_binary != nullptr && b_binary->Op == TokenType::Or) {
    if (Within(a, *b_binary->Left, depth) || Within(a, *b_binary->Right, depth)) return true;
  }
  if (b_binary != nullptr && b_binary->Op == TokenType::And) {
    if (Within(a, *b_binary->Left, depth) && Within(a, *b_binary->Right, depth)) return true;
  }
  if (a_binary != nullptr && b_binary != nullptr && a_binary->Op == b_binary->Op) {
    // The same operator over terms that each narrow.
    return Within(*a_binary->Left, *b_binary->Left, depth) && Within(*a_binary->Right, *b_binary->Right, depth);
  }
  if (a.Kind() == NodeKind::Unary && b.Kind() == NodeKind::Unary) {
    // NOT turns the relation round.
    return Within(*static_cast<const UnaryNode&>(b).Expr, *static_cast<const UnaryNode&>(a).Expr, depth);
  }
  if (a.Kind() != NodeKind::Comparison) return false;
  const auto& comparison = static_cast<const ComparisonNode&>(a);
  const std::string* attribute = AttributeOf(comparison);
  if (attribute == nullptr) return false;
  if (b.Kind() == NodeKind::Exists) {
    // A comparison on an attribute is false for a packet without it.
    return static_cast<const ExistsNode&>(b).Attr == *attribute;
  }
  if (b.Kind() != NodeKind::Comparison) return false;
  const auto& other = static_cast<const ComparisonNode&>(b);
  const std::string* other_attribute = AttributeOf(other);
  if (other_attribute == nullptr || *other_attribute != *attribute) return false;
  if (comparison.Op != TokenType::Contains || other.Op != TokenType::Contains) return false;
  if (comparison.Right->Kind() != NodeKind::String || other.Right->Kind() != NodeKind::String) return false;
  // A text that holds the longer value holds every part of it. Letter case
  // is ignored character by character, so this holds for the folded texts
  // too, as long as both values are whole characters (a byte that is not
  // folds as U+FFFD, which the longer value need not hold).
  const std::string& longer = static_cast<const StringNode&>(*comparison.Right).Value;
  const std::string& shorter = static_cast<const StringNode&>(*other.Right).Value;
  return util::IsUTF8(longer) && util::IsUTF8(shorter) && longer.find(shorter) != std::string::npos;
}

}  // namespace

bool Narrows(const Node& narrower, const Node& wider) { return Within(narrower, wider, 0); }

}  // namespace vexlon::filter
