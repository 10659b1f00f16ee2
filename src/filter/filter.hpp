#pragma once
// Compiled filter expressions: which packets to show, write or keep.
//
//   auto f = filter::Compile(text, &dict);      // once per expression
//   if (!f) ... f.error().Position()->pos        // where the expression went wrong
//   filter::Match(f->get(), packet);             // per packet; no filter matches all
#include <memory>
#include <string>
#include <string_view>

#include "filter/ast.hpp"
#include "filter/evaluator.hpp"
#include "radius/dictionary.hpp"
#include "radius/packet.hpp"
#include "util/error.hpp"

namespace vexlon::filter {

class Filter;
using FilterPtr = std::shared_ptr<const Filter>;

// An immutable compiled expression; any number of threads may Match with it at once.
class Filter {
 public:
  // Whether packet passes. Reads the packet (and what is known of its
  // transaction) only, never fails, never allocates.
  bool Match(const radius::Packet& packet, const transaction::PacketFacts* facts = nullptr) const {
    return predicate_->Eval(Subject{packet, facts});
  }

  // Asks the processor to fetch what Match will read of the packet, whose
  // header and attribute list are at hand (Predicate::Prefetch).
  void Prefetch(const radius::Packet& packet) const { predicate_->Prefetch(packet); }

  const Node& Root() const { return *root_; }
  // Whether Match reads the facts it is given (filter::ReadsFacts): when not,
  // a walk of many packets need not look them up.
  bool ReadsFacts() const { return reads_facts_; }
  // The expression as compiled, without surrounding white space.
  const std::string& RawExpr() const { return raw_expr_; }
  // The same filter with regular expressions of its own, for another thread
  // matching many packets at the same time: threads that share a compiled
  // regular expression contend for its cache's lock on every match.
  FilterPtr Copy() const;

 private:
  friend util::Result<FilterPtr> Compile(std::string_view expression, const radius::Dictionary* dict);
  Filter(NodePtr root, std::string raw_expr, const radius::Dictionary* dict);

  NodePtr root_;  // declared first: the predicate uses its regular expressions
  std::string raw_expr_;
  PredicatePtr predicate_;
  const radius::Dictionary* dict_;
  bool reads_facts_;
};

// Compiles an expression. Text that is empty or only white space gives a null
// FilterPtr (no filter) and no error. Otherwise the filter, or the error of the
// first problem: kind util::ErrorKind::Parse with a Position(): pos (byte offset), line and col
// (from 1, in characters) of the offending token; the message is
// "lexer error at position %d (line %d, col %d): %s" or "parse error at position %d: %s".
// With a dictionary, attribute names it defines are matched by identity first;
// it must outlive the filter. The filter is correct without one, only slower.
util::Result<FilterPtr> Compile(std::string_view expression, const radius::Dictionary* dict = nullptr);

// No filter matches every packet.
inline bool Match(const Filter* filter, const radius::Packet& packet, const transaction::PacketFacts* facts = nullptr) {
  return filter == nullptr || filter->Match(packet, facts);
}
inline bool Match(const FilterPtr& filter, const radius::Packet& packet) { return Match(filter.get(), packet); }

// text without leading and trailing Unicode white space.
std::string_view TrimSpace(std::string_view text);

}  // namespace vexlon::filter
