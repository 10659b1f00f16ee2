#include "filter/names.hpp"

#include <algorithm>
#include <vector>

#include "filter/evaluator.hpp"

namespace vexlon::filter {

void ForEachName(const Node& root, const std::function<void(const std::string&)>& visit) {
  // Chains of AND and OR nest as deep as they are long: walk with a stack of
  // our own, right operands pushed first so names come out in written order.
  std::vector<const Node*> todo{&root};
  while (!todo.empty()) {
    const Node* n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    switch (n->Kind()) {
      case NodeKind::Binary: {
        const auto& b = static_cast<const BinaryNode&>(*n);
        todo.push_back(b.Right.get());
        todo.push_back(b.Left.get());
        break;
      }
      case NodeKind::Unary:
        todo.push_back(static_cast<const UnaryNode&>(*n).Expr.get());
        break;
      case NodeKind::Exists:
        visit(static_cast<const ExistsNode&>(*n).Attr);
        break;
      case NodeKind::Comparison: {
        const auto& c = static_cast<const ComparisonNode&>(*n);
        if (c.Left != nullptr && c.Left->Kind() == NodeKind::Ident) visit(static_cast<const IdentNode&>(*c.Left).Name);
        break;
      }
      default:
        break;
    }
  }
}

bool ReadsFacts(const Node& root) {
  bool reads = false;
  ForEachName(root, [&](const std::string& name) {
    if (name == "packet.type") return;
    if (std::find(std::begin(kPacketFields), std::end(kPacketFields), name) != std::end(kPacketFields)) reads = true;
  });
  return reads;
}

}  // namespace vexlon::filter
