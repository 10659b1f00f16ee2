#include "filter/unknown_names.hpp"

#include <algorithm>

#include "filter/evaluator.hpp"
#include "util/text.hpp"

namespace vexlon::filter {
namespace {

constexpr std::string_view kPacketType = "packet.type";

void Check(const std::string& name, const radius::Dictionary& dict, std::vector<UnknownName>& out) {
  if (std::find(std::begin(kPacketFields), std::end(kPacketFields), name) != std::end(kPacketFields)) return;
  if (std::any_of(out.begin(), out.end(), [&](const UnknownName& u) { return u.Name == name; })) return;
  // The dictionary's lookup ignores case; the filter's comparison does not.
  const radius::DictAttr* def = dict.LookupAttrByName(name);
  if (def != nullptr && def->Name == name) return;
  UnknownName unknown{name, def != nullptr ? def->Name : std::string()};
  if (def == nullptr && util::EqualFoldASCII(name, kPacketType)) unknown.Suggestion = kPacketType;
  out.push_back(std::move(unknown));
}

}  // namespace

std::vector<UnknownName> UnknownNames(const Node& root, const radius::Dictionary& dict) {
  std::vector<UnknownName> out;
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
        Check(static_cast<const ExistsNode&>(*n).Attr, dict, out);
        break;
      case NodeKind::Comparison: {
        const auto& c = static_cast<const ComparisonNode&>(*n);
        if (c.Left != nullptr && c.Left->Kind() == NodeKind::Ident) {
          Check(static_cast<const IdentNode&>(*c.Left).Name, dict, out);
        }
        break;
      }
      default:
        break;
    }
  }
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
