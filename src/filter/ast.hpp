#pragma once
// The syntax tree of a filter expression. The parser builds it, checks and
// converts every literal while doing so (numbers, addresses, networks, regular
// expressions), and never changes it afterwards; a compiled Filter owns it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filter/token.hpp"
#include "util/ip.hpp"

namespace re2 {
class RE2;
}

namespace vexlon::filter {

enum class NodeKind {
  Binary,
  Unary,
  Comparison,
  Exists,
  Ident,
  String,
  Number,
  IPAddr,
  CIDR,
  Regex,
  List,
};

class Node {
 public:
  explicit Node(NodeKind kind) : kind_(kind) {}
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  NodeKind Kind() const { return kind_; }
  // The text form used in diagnostics: (User-Name == "bob"), ((exists a) OR (exists b)).
  std::string String() const;
  virtual void AppendString(std::string& out) const = 0;

 private:
  NodeKind kind_;
};

using NodePtr = std::unique_ptr<Node>;

// a AND b, a OR b. A chain of n terms nests n-1 deep to the left, and chains
// have no length limit, so walking down Left is done in loops, not by recursion.
struct BinaryNode final : Node {
  BinaryNode(NodePtr left, TokenType op, NodePtr right)
      : Node(NodeKind::Binary), Left(std::move(left)), Op(op), Right(std::move(right)) {}
  ~BinaryNode() override;
  void AppendString(std::string& out) const override;
  NodePtr Left;
  TokenType Op;
  NodePtr Right;
};

// NOT a.
struct UnaryNode final : Node {
  UnaryNode(TokenType op, NodePtr expr) : Node(NodeKind::Unary), Op(op), Expr(std::move(expr)) {}
  void AppendString(std::string& out) const override;
  TokenType Op;
  NodePtr Expr;
};

// name op value; Left is always an IdentNode, Op one of the comparison operators.
struct ComparisonNode final : Node {
  ComparisonNode(NodePtr left, TokenType op, NodePtr right)
      : Node(NodeKind::Comparison), Left(std::move(left)), Op(op), Right(std::move(right)) {}
  void AppendString(std::string& out) const override;
  NodePtr Left;
  TokenType Op;
  NodePtr Right;
};

// exists name, or a name on its own.
struct ExistsNode final : Node {
  explicit ExistsNode(std::string attr) : Node(NodeKind::Exists), Attr(std::move(attr)) {}
  void AppendString(std::string& out) const override;
  std::string Attr;
};

struct IdentNode final : Node {
  explicit IdentNode(std::string name) : Node(NodeKind::Ident), Name(std::move(name)) {}
  void AppendString(std::string& out) const override;
  std::string Name;
};

// A quoted string, or a bare word used as a value.
struct StringNode final : Node {
  explicit StringNode(std::string value) : Node(NodeKind::String), Value(std::move(value)) {}
  void AppendString(std::string& out) const override;
  std::string Value;
};

struct NumberNode final : Node {
  NumberNode(int64_t value, std::string raw) : Node(NodeKind::Number), Value(value), RawStr(std::move(raw)) {}
  void AppendString(std::string& out) const override;
  int64_t Value;
  std::string RawStr;
};

// Value is held in 16-byte form (IPv4 as IPv4-mapped IPv6), so an IPv4 address
// equals its mapped form.
struct IPAddrNode final : Node {
  IPAddrNode(util::IPAddr value, std::string raw) : Node(NodeKind::IPAddr), Value(value), Raw(std::move(raw)) {}
  void AppendString(std::string& out) const override;
  util::IPAddr Value;
  std::string Raw;
};

// Network has the host bits cleared: 10.0.0.5/24 is held as 10.0.0.0/24.
struct CIDRNode final : Node {
  CIDRNode(util::IPPrefix network, std::string raw) : Node(NodeKind::CIDR), Network(network), Raw(std::move(raw)) {}
  void AppendString(std::string& out) const override;
  util::IPPrefix Network;
  std::string Raw;
};

// Regex is compiled once, by the parser; RE2 objects are safe to match from
// several threads at once.
struct RegexNode final : Node {
  RegexNode(std::string pattern, std::unique_ptr<const re2::RE2> regex);
  ~RegexNode() override;
  void AppendString(std::string& out) const override;
  std::string Pattern;
  std::unique_ptr<const re2::RE2> Regex;
};

struct ListNode final : Node {
  explicit ListNode(std::vector<NodePtr> items) : Node(NodeKind::List), Items(std::move(items)) {}
  void AppendString(std::string& out) const override;
  std::vector<NodePtr> Items;
};

// The operator text of a comparison: "==", ..., "contains", "=~", "in"; "?" otherwise.
std::string_view OpString(TokenType op);

}  // namespace vexlon::filter
