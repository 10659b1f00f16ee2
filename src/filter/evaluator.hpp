#pragma once
// Evaluation of a syntax tree against packets. The tree is turned once into a
// tree of predicates that has done everything that does not depend on the
// packet: attribute names resolved to the dictionary's interned names, packet
// type names turned into a set of codes, CONTAINS needles folded, networks
// masked, and each operator paired with its operand kind. Matching then only
// scans attributes and compares, and never allocates.
#include <memory>

#include "filter/ast.hpp"
#include "radius/dictionary.hpp"
#include "radius/packet.hpp"
#include "transaction/transaction.hpp"

namespace vexlon::filter {

// What a filter tests: the packet, and what the transaction tracker says of it
// (none where nothing tracks transactions; the transaction fields then match
// nothing).
struct Subject {
  const radius::Packet& packet;
  const transaction::PacketFacts* facts = nullptr;
};

// The fields of the filter language that are not attributes.
inline constexpr std::string_view kPacketFields[] = {"packet.type",      "packet.latency",    "packet.retransmission",
                                                     "packet.duplicate", "packet.unanswered", "packet.unmatched",
                                                     "packet.authentic", "packet.forged",     "packet.warning"};

class Predicate {
 public:
  virtual ~Predicate() = default;
  virtual bool Eval(const Subject& subject) const = 0;
  // Rough relative price of one Eval, used to try cheap terms of AND and OR
  // first (evaluation has no side effects, so the order cannot change a result).
  virtual int Cost() const = 0;
  // Asks the processor to fetch the values Eval will read from the packet,
  // which must already be at hand (its header and attribute list): a walk
  // of a store far larger than the caches calls it some packets ahead, so
  // that Eval does not wait for memory.
  virtual void Prefetch(const radius::Packet& /*packet*/) const {}
};

using PredicatePtr = std::unique_ptr<const Predicate>;

// The predicate of root. Names the dictionary defines (with exactly this
// spelling) are compared by identity first; dict may be null, and then names
// are compared by their bytes only. The tree (whose compiled regular
// expressions the predicate uses) and the dictionary must outlive the result.
PredicatePtr BuildPredicate(const Node& root, const radius::Dictionary* dict);

}  // namespace vexlon::filter
