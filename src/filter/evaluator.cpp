#include "filter/evaluator.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "filter/fold.hpp"
#include "filter/regex_prefilter.hpp"

namespace vexlon::filter {
namespace {

using radius::AVP;
using radius::NameRef;
using radius::Packet;
using radius::PacketCode;
using Bytes16 = std::array<uint8_t, 16>;

// ---- attribute lookup ----

// The first attribute of a packet with a given name. Decoded attributes point at
// the dictionary's interned names, so one pointer comparison finds them; names
// copied into the packet (fallback names, detail-file records) are still
// recognised by their bytes.
class AttrKey {
 public:
  AttrKey(std::string name, const radius::Dictionary* dict) : name_(std::move(name)) {
    if (dict == nullptr) return;
    const radius::DictAttr* def = dict->LookupAttrByName(name_);
    // The dictionary's lookup ignores case; attribute names in filters do not.
    if (def != nullptr && def->Name == name_ && def->name_ref != nullptr) handle_ = def->name_ref;
    // In no letter case: none of its interned names is this one.
    if (def == nullptr) unknown_to_ = dict;
  }

  const AVP* Find(const Packet& packet) const {
    // A name half typed is rarely one the packet has: where all its names
    // are the dictionary's own, that is known without reading them.
    if (unknown_to_ != nullptr && packet.NameSource() == unknown_to_ && !packet.HasCopiedNames()) return nullptr;
    for (const AVP& avp : packet.Attributes()) {
      NameRef h = avp.NameHandle();
      if (h == handle_ || radius::NameView(h) == name_) return &avp;
    }
    return nullptr;
  }

 private:
  // Stands for "no interned name": equal to no attribute's name pointer.
  static constexpr char kNoHandle[1] = {};

  std::string name_;
  NameRef handle_ = kNoHandle;
  const radius::Dictionary* unknown_to_ = nullptr;  // the dictionary, when it does not know the name
};

std::optional<util::IPAddr> AvpIP(const AVP& avp) {
  std::optional<util::IPAddr> ip;
  if (radius::IsIPv4Type(avp.DataType())) {
    ip = avp.IPAddrVal();
  } else if (avp.DataType() == radius::AttrType::IPv6Addr) {
    ip = avp.IPv6AddrVal();
  } else {
    return std::nullopt;
  }
  // A detail file may give an address of the other family (an IPv6 NAS in
  // NAS-IP-Address): the attribute keeps that text, which is still an address.
  if (!ip && avp.ShowsReadText()) ip = util::IPAddr::Parse(avp.StringVal());
  return ip;
}

// The 16-byte form, IPv4 as IPv4-mapped IPv6.
Bytes16 To16(const util::IPAddr& ip) {
  Bytes16 b{};
  auto src = ip.Bytes();
  if (ip.IsV4()) {
    b[10] = b[11] = 0xff;
    std::memcpy(b.data() + 12, src.data(), 4);
  } else {
    std::memcpy(b.data(), src.data(), 16);
  }
  return b;
}

// ---- boolean structure ----

class Constant final : public Predicate {
 public:
  explicit Constant(bool value) : value_(value) {}
  bool Eval(const Subject&) const override { return value_; }
  int Cost() const override { return 0; }

 private:
  bool value_;
};

// Terms of AND and OR, cheapest first: reading the packet code costs nothing
// next to scanning attributes, and comparing numbers little next to folding
// text or running a regular expression.
class Terms {
 public:
  explicit Terms(std::vector<PredicatePtr> terms) : terms_(std::move(terms)) {
    std::stable_sort(terms_.begin(), terms_.end(),
                     [](const PredicatePtr& a, const PredicatePtr& b) { return a->Cost() < b->Cost(); });
    for (const auto& t : terms_) cost_ += t->Cost();
  }
  const std::vector<PredicatePtr>& All() const { return terms_; }
  int Cost() const { return cost_; }

 private:
  std::vector<PredicatePtr> terms_;
  int cost_ = 0;
};

class AllOf final : public Predicate {
 public:
  explicit AllOf(std::vector<PredicatePtr> terms) : terms_(std::move(terms)) {}
  bool Eval(const Subject& s) const override {
    for (const auto& t : terms_.All()) {
      if (!t->Eval(s)) return false;
    }
    return true;
  }
  int Cost() const override { return terms_.Cost(); }
  void Prefetch(const Packet& packet) const override {
    for (const auto& t : terms_.All()) t->Prefetch(packet);
  }

 private:
  Terms terms_;
};

class AnyOf final : public Predicate {
 public:
  explicit AnyOf(std::vector<PredicatePtr> terms) : terms_(std::move(terms)) {}
  bool Eval(const Subject& s) const override {
    for (const auto& t : terms_.All()) {
      if (t->Eval(s)) return true;
    }
    return false;
  }
  int Cost() const override { return terms_.Cost(); }
  void Prefetch(const Packet& packet) const override {
    for (const auto& t : terms_.All()) t->Prefetch(packet);
  }

 private:
  Terms terms_;
};

class Negation final : public Predicate {
 public:
  explicit Negation(PredicatePtr term) : term_(std::move(term)) {}
  bool Eval(const Subject& s) const override { return !term_->Eval(s); }
  int Cost() const override { return term_->Cost(); }
  void Prefetch(const Packet& packet) const override { term_->Prefetch(packet); }

 private:
  PredicatePtr term_;
};

// Costs of the parts of an attribute test.
constexpr int kScanCost = 10;  // finding the attribute
constexpr int kValueCost = 1;  // comparing a number or an address
constexpr int kTextCost = 4;   // producing and comparing the display text
constexpr int kFoldCost = 8;   // case-folded search
constexpr int kRegexCost = 20;

class HasAttr final : public Predicate {
 public:
  explicit HasAttr(AttrKey key) : key_(std::move(key)) {}
  bool Eval(const Subject& s) const override { return key_.Find(s.packet) != nullptr; }
  int Cost() const override { return kScanCost; }

 private:
  AttrKey key_;
};

// packet.type comparisons, reduced to the set of codes that pass.
class PacketTypeIn final : public Predicate {
 public:
  explicit PacketTypeIn(std::bitset<256> codes) : codes_(codes) {}
  bool Eval(const Subject& s) const override { return codes_.test(s.packet.Code()); }
  int Cost() const override { return 1; }

 private:
  std::bitset<256> codes_;
};

// packet.retransmission, packet.duplicate, packet.unanswered, packet.unmatched:
// what the transaction tracker says of the packet.
class TransactionFlag final : public Predicate {
 public:
  enum class Flag { Retransmission, Duplicate, Unanswered, Unmatched };
  explicit TransactionFlag(Flag flag) : flag_(flag) {}
  bool Eval(const Subject& s) const override {
    if (s.facts == nullptr) return false;
    switch (flag_) {
      case Flag::Retransmission:
        return s.facts->role == transaction::Role::Retransmission;
      case Flag::Duplicate:
        return s.facts->role == transaction::Role::Duplicate;
      case Flag::Unanswered:
        return s.facts->IsRequestSide() && s.facts->outcome == transaction::Outcome::Unanswered;
      case Flag::Unmatched:
        return s.facts->role == transaction::Role::Unmatched;
    }
    return false;
  }
  int Cost() const override { return 1; }

 private:
  Flag flag_;
};

// packet.latency compared with a number of milliseconds: an answer's latency
// from the first transmission of its request. Other packets have none.
class LatencyOrder final : public Predicate {
 public:
  LatencyOrder(double ms, TokenType op) : limit_ns_(ms * 1e6), op_(op) {}
  bool Eval(const Subject& s) const override {
    if (s.facts == nullptr || !s.facts->latency || s.facts->role != transaction::Role::Answer) return false;
    const auto ns = static_cast<double>(s.facts->latency->count());
    switch (op_) {
      case TokenType::Lt:
        return ns < limit_ns_;
      case TokenType::Lte:
        return ns <= limit_ns_;
      case TokenType::Gt:
        return ns > limit_ns_;
      case TokenType::Gte:
        return ns >= limit_ns_;
      case TokenType::Eq:
        return ns == limit_ns_;
      case TokenType::Neq:
        return ns != limit_ns_;
      default:
        return false;
    }
  }
  int Cost() const override { return 1; }

 private:
  double limit_ns_;
  TokenType op_;
};

// packet.authentic and packet.forged: what the shared secret proves of the
// packet. Authentic: every check made passed, and at least one was made.
class CheckFlag final : public Predicate {
 public:
  explicit CheckFlag(bool forged) : forged_(forged) {}
  bool Eval(const Subject& s) const override {
    if (s.facts == nullptr) return false;
    return forged_ ? s.facts->checks.Forged() : s.facts->checks.Authentic();
  }
  int Cost() const override { return 1; }

 private:
  bool forged_;
};

// packet.warning: the hygiene flags as their texts. Alone, any flag; with
// CONTAINS, ==, != or =~, some flag's text (!= : none equal).
class WarningTest final : public Predicate {
 public:
  enum class Kind { Any, Contains, Equals, NotEquals, Matches };
  WarningTest(Kind kind, std::string_view text, const re2::RE2* regex = nullptr)
      : kind_(kind), needle_(text), text_(text), regex_(regex) {}
  bool Eval(const Subject& s) const override {
    if (s.facts == nullptr) return false;
    const uint8_t warnings = s.facts->checks.warnings;
    if (kind_ == Kind::Any) return warnings != 0;
    bool equal = false;
    for (int bit = 0; bit < transaction::kWarningCount; ++bit) {
      if ((warnings >> bit & 1) == 0) continue;
      const std::string_view text = transaction::WarningText(static_cast<uint8_t>(1 << bit));
      switch (kind_) {
        case Kind::Contains:
          if (needle_.FoundIn(text)) return true;
          break;
        case Kind::Matches:
          if (re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *regex_)) return true;
          break;
        default:
          equal = equal || text == text_;
          break;
      }
    }
    if (kind_ == Kind::Equals) return equal;
    if (kind_ == Kind::NotEquals) return warnings != 0 && !equal;
    return false;
  }
  int Cost() const override { return kTextCost; }

 private:
  Kind kind_;
  FoldedNeedle needle_;
  std::string text_;
  const re2::RE2* regex_;
};

// A test of the first attribute with the key's name; false when there is none,
// whatever the test (so != is false for a packet without the attribute).
template <class Test>
class OnAttr final : public Predicate {
 public:
  OnAttr(AttrKey key, Test test) : key_(std::move(key)), test_(std::move(test)) {}
  bool Eval(const Subject& s) const override {
    const AVP* avp = key_.Find(s.packet);
    return avp != nullptr && test_(*avp);
  }
  int Cost() const override { return kScanCost + test_.Cost(); }
  // The value's bytes: for a datagram's attribute, past its attribute list,
  // in a cache line of their own.
  void Prefetch(const Packet& packet) const override {
    if (const AVP* avp = key_.Find(packet)) __builtin_prefetch(avp->StringVal().data());
  }

 private:
  AttrKey key_;
  Test test_;
};

// ---- attribute tests ----

// Equality with one value, as == and the items of an IN list define it.
class ValueEquality {
 public:
  static ValueEquality Of(const Node& value) {
    ValueEquality eq;
    switch (value.Kind()) {
      case NodeKind::String:
        eq.kind_ = Kind::Text;
        eq.text_ = static_cast<const StringNode&>(value).Value;
        break;
      case NodeKind::Number:
        eq.kind_ = Kind::Integer;
        eq.integer_ = static_cast<const NumberNode&>(value).Value;
        break;
      case NodeKind::IPAddr:
        eq.kind_ = Kind::Address;
        eq.address_ = To16(static_cast<const IPAddrNode&>(value).Value);
        break;
      default:
        // Networks, regular expressions and lists equal nothing.
        break;
    }
    return eq;
  }

  bool NeedsText() const { return kind_ == Kind::Text; }
  int Cost() const { return NeedsText() ? kTextCost : kValueCost; }

  // text: the attribute's display text when NeedsText().
  bool Equal(const AVP& avp, std::string_view text) const {
    switch (kind_) {
      case Kind::Text:
        return text == text_;
      case Kind::Integer:
        return static_cast<int64_t>(avp.IntegerVal()) == integer_;
      case Kind::Address: {
        auto ip = AvpIP(avp);
        return ip.has_value() && To16(*ip) == address_;
      }
      case Kind::Never:
        return false;
    }
    return false;
  }

 private:
  enum class Kind { Never, Text, Integer, Address };
  Kind kind_ = Kind::Never;
  std::string text_;
  int64_t integer_ = 0;
  Bytes16 address_{};
};

struct EqualsValue {
  ValueEquality eq;
  bool negate;
  int Cost() const { return eq.Cost(); }
  bool operator()(const AVP& avp) const {
    if (!eq.NeedsText()) return eq.Equal(avp, {}) != negate;
    radius::ValueTextBuffer buf;
    return eq.Equal(avp, avp.ValueText(buf)) != negate;
  }
};

struct InValues {
  std::vector<ValueEquality> items;
  bool needs_text;
  int Cost() const { return (needs_text ? kTextCost : 0) + kValueCost * static_cast<int>(items.size()); }
  bool operator()(const AVP& avp) const {
    radius::ValueTextBuffer buf;
    std::string_view text;
    if (needs_text) text = avp.ValueText(buf);
    for (const auto& item : items) {
      if (item.Equal(avp, text)) return true;
    }
    return false;
  }
};

// <, <=, >, >= against a number: the attribute's integer value (0 for
// attributes that carry none), widened so every 32-bit value compares right.
struct IntegerOrder {
  int64_t number;
  TokenType op;
  int Cost() const { return kValueCost; }
  bool operator()(const AVP& avp) const {
    int64_t v = avp.IntegerVal();
    switch (op) {
      case TokenType::Lt:
        return v < number;
      case TokenType::Lte:
        return v <= number;
      case TokenType::Gt:
        return v > number;
      case TokenType::Gte:
        return v >= number;
      default:
        return false;
    }
  }
};

struct ContainsText {
  FoldedNeedle needle;
  int Cost() const { return kTextCost + kFoldCost; }
  bool operator()(const AVP& avp) const {
    radius::ValueTextBuffer buf;
    return needle.FoundIn(avp.ValueText(buf));
  }
};

// The literal text every match of pattern must start the text with, when the
// pattern is anchored at the start and begins with plain characters (^gu gives
// gu); empty when that is not certain. Checking it first spares the regex
// engine every text that does not even begin right.
std::string AnchoredLiteralPrefix(std::string_view pattern) {
  constexpr std::string_view kMeta = "\\.+*?()|[]{}^$";
  if (!pattern.starts_with('^') || pattern.find('|') != std::string_view::npos) return {};
  size_t end = 1;
  size_t last_char = 1;  // where the last literal character starts
  while (end < pattern.size() && kMeta.find(pattern[end]) == std::string_view::npos) {
    last_char = end;
    ++end;
    while (end < pattern.size() && (static_cast<uint8_t>(pattern[end]) & 0xC0) == 0x80) ++end;
  }
  // A quantifier makes the character before it optional (or repeatable).
  if (end < pattern.size() && std::string_view("?*+{").find(pattern[end]) != std::string_view::npos) end = last_char;
  return std::string(pattern.substr(1, end - 1));
}

struct RegexFinds {
  const re2::RE2* regex;
  std::string prefix;
  // Shared by the copies the predicate tree makes; read-only.
  std::shared_ptr<const RegexPrefilter> prefilter;

  explicit RegexFinds(const RegexNode& node)
      : regex(node.Regex.get()),
        prefix(AnchoredLiteralPrefix(node.Pattern)),
        prefilter(std::make_shared<const RegexPrefilter>(node.Pattern, node.Regex->options())) {}
  int Cost() const { return kTextCost + kRegexCost; }
  bool operator()(const AVP& avp) const {
    radius::ValueTextBuffer buf;
    std::string_view text = avp.ValueText(buf);
    if (!text.starts_with(prefix)) return false;
    // Running the expression costs far more than looking for the strings it
    // needs.
    if (!prefilter->MayMatch(text)) return false;
    return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *regex);
  }
};

// IN a network. Only addresses of the network's family are inside: an IPv4
// network holds IPv4 addresses in either form, an IPv6 network no IPv4 address.
struct InNetwork {
  bool v4;
  uint32_t base4 = 0, mask4 = 0;
  Bytes16 base6{}, mask6{};

  int Cost() const { return kValueCost; }

  static InNetwork Of(const util::IPPrefix& network) {
    InNetwork n{network.Addr().IsV4()};
    const int bits = network.Bits();
    if (n.v4) {
      n.mask4 = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
      n.base4 = *network.Addr().V4Value() & n.mask4;
    } else {
      auto addr = network.Addr().Bytes();
      for (int i = 0; i < 16; ++i) {
        int keep = std::clamp(bits - i * 8, 0, 8);
        auto m = static_cast<uint8_t>(keep == 0 ? 0 : 0xff << (8 - keep));
        n.mask6[static_cast<size_t>(i)] = m;
        n.base6[static_cast<size_t>(i)] = addr[static_cast<size_t>(i)] & m;
      }
    }
    return n;
  }

  bool operator()(const AVP& avp) const {
    auto ip = AvpIP(avp);
    if (!ip) return false;
    auto v = ip->V4Value();
    if (v4) return v.has_value() && (*v & mask4) == base4;
    if (v.has_value()) return false;
    auto b = ip->Bytes();
    for (size_t i = 0; i < 16; ++i) {
      if ((b[i] & mask6[i]) != base6[i]) return false;
    }
    return true;
  }
};

// ---- building ----

template <class Test>
PredicatePtr MakeOnAttr(AttrKey key, Test test) {
  return std::make_unique<OnAttr<Test>>(std::move(key), std::move(test));
}

PredicatePtr False() { return std::make_unique<Constant>(false); }

// The text a value is compared with as a packet type name.
std::string_view ValueText(const Node& value) {
  switch (value.Kind()) {
    case NodeKind::String:
      return static_cast<const StringNode&>(value).Value;
    case NodeKind::Ident:
      return static_cast<const IdentNode&>(value).Name;
    case NodeKind::Number:
      return static_cast<const NumberNode&>(value).RawStr;
    case NodeKind::IPAddr:
      return static_cast<const IPAddrNode&>(value).Raw;
    default:
      return {};
  }
}

// The code whose name is text: one of the fourteen names, or "Unknown-<n>" for a
// code n that has none. Names are exact: no other spelling finds a code.
std::optional<PacketCode> CodeNamed(std::string_view text) {
  if (auto code = radius::PacketCodeFromName(text)) return code;
  constexpr std::string_view kUnknown = "Unknown-";
  if (!text.starts_with(kUnknown)) return std::nullopt;
  std::string_view digits = text.substr(kUnknown.size());
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  unsigned n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size() || n > 255) return std::nullopt;
  auto code = static_cast<PacketCode>(n);
  if (!radius::PacketCodeName(code).empty()) return std::nullopt;
  return code;
}

std::bitset<256> CodesNamed(std::string_view text) {
  std::bitset<256> codes;
  if (auto code = CodeNamed(text)) codes.set(*code);
  return codes;
}

PredicatePtr BuildPacketType(TokenType op, const Node& value) {
  std::bitset<256> codes;
  switch (op) {
    case TokenType::Eq:
      codes = CodesNamed(ValueText(value));
      break;
    case TokenType::Neq:
      codes = ~CodesNamed(ValueText(value));
      break;
    case TokenType::In:
      if (value.Kind() != NodeKind::List) return False();
      for (const auto& item : static_cast<const ListNode&>(value).Items) codes |= CodesNamed(ValueText(*item));
      break;
    default:
      return False();
  }
  return std::make_unique<PacketTypeIn>(codes);
}

std::optional<TransactionFlag::Flag> FlagNamed(std::string_view name) {
  if (name == "packet.retransmission") return TransactionFlag::Flag::Retransmission;
  if (name == "packet.duplicate") return TransactionFlag::Flag::Duplicate;
  if (name == "packet.unanswered") return TransactionFlag::Flag::Unanswered;
  if (name == "packet.unmatched") return TransactionFlag::Flag::Unmatched;
  return std::nullopt;
}

PredicatePtr BuildComparison(const ComparisonNode& cmp, const radius::Dictionary* dict) {
  if (cmp.Left == nullptr || cmp.Left->Kind() != NodeKind::Ident || cmp.Right == nullptr) return False();
  const std::string& name = static_cast<const IdentNode&>(*cmp.Left).Name;
  const Node& value = *cmp.Right;
  if (name == "packet.type") return BuildPacketType(cmp.Op, value);
  if (name == "packet.latency") {
    if (value.Kind() != NodeKind::Number) return False();
    return std::make_unique<LatencyOrder>(static_cast<double>(static_cast<const NumberNode&>(value).Value), cmp.Op);
  }
  if (name == "packet.warning") {
    switch (cmp.Op) {
      case TokenType::Contains:
        if (value.Kind() != NodeKind::String) return False();
        return std::make_unique<WarningTest>(WarningTest::Kind::Contains, ValueText(value));
      case TokenType::Eq:
        return std::make_unique<WarningTest>(WarningTest::Kind::Equals, ValueText(value));
      case TokenType::Neq:
        return std::make_unique<WarningTest>(WarningTest::Kind::NotEquals, ValueText(value));
      case TokenType::Match:
        if (value.Kind() != NodeKind::Regex) return False();
        return std::make_unique<WarningTest>(WarningTest::Kind::Matches, "",
                                             static_cast<const RegexNode&>(value).Regex.get());
      default:
        return False();
    }
  }
  if (name == "packet.authentic" || name == "packet.forged") {
    const bool wanted = ValueText(value) == "true";
    if (ValueText(value) != "true" && ValueText(value) != "false") return False();
    if (cmp.Op != TokenType::Eq && cmp.Op != TokenType::Neq) return False();
    auto test = std::make_unique<CheckFlag>(name == "packet.forged");
    if (wanted == (cmp.Op == TokenType::Eq)) return test;
    return std::make_unique<Negation>(std::move(test));
  }
  if (auto flag = FlagNamed(name)) {
    // A flag compared: "== true" or "!= false" is the flag, the opposite its negation.
    const bool wanted = ValueText(value) == "true";
    if (ValueText(value) != "true" && ValueText(value) != "false") return False();
    if (cmp.Op != TokenType::Eq && cmp.Op != TokenType::Neq) return False();
    auto test = std::make_unique<TransactionFlag>(*flag);
    if (wanted == (cmp.Op == TokenType::Eq)) return test;
    return std::make_unique<Negation>(std::move(test));
  }

  AttrKey key(name, dict);
  const NodeKind kind = value.Kind();
  const bool scalar = kind == NodeKind::String || kind == NodeKind::Number || kind == NodeKind::IPAddr;
  // Entries of the comparison table that hold for any value of a present attribute.
  auto present = [&] { return std::make_unique<HasAttr>(std::move(key)); };
  switch (cmp.Op) {
    case TokenType::Eq:
      if (!scalar) return False();
      return MakeOnAttr(std::move(key), EqualsValue{ValueEquality::Of(value), false});
    case TokenType::Neq:
      if (!scalar) return present();
      return MakeOnAttr(std::move(key), EqualsValue{ValueEquality::Of(value), true});
    case TokenType::Lt:
    case TokenType::Gt:
    case TokenType::Lte:
    case TokenType::Gte:
      if (kind == NodeKind::Number) {
        return MakeOnAttr(std::move(key), IntegerOrder{static_cast<const NumberNode&>(value).Value, cmp.Op});
      }
      // Against anything but a number the attribute compares as equal.
      if (cmp.Op == TokenType::Lte || cmp.Op == TokenType::Gte) return present();
      return False();
    case TokenType::Contains:
      if (kind != NodeKind::String) return False();
      return MakeOnAttr(std::move(key), ContainsText{FoldedNeedle(static_cast<const StringNode&>(value).Value)});
    case TokenType::Match:
      if (kind != NodeKind::Regex) return False();
      return MakeOnAttr(std::move(key), RegexFinds(static_cast<const RegexNode&>(value)));
    case TokenType::In:
      if (kind == NodeKind::CIDR) {
        return MakeOnAttr(std::move(key), InNetwork::Of(static_cast<const CIDRNode&>(value).Network));
      }
      if (kind == NodeKind::List) {
        InValues in{{}, false};
        for (const auto& item : static_cast<const ListNode&>(value).Items) {
          in.items.push_back(ValueEquality::Of(*item));
          in.needs_text = in.needs_text || in.items.back().NeedsText();
        }
        return MakeOnAttr(std::move(key), std::move(in));
      }
      return False();
    default:
      return False();
  }
}

PredicatePtr Build(const Node* node, const radius::Dictionary* dict);

// A chain a AND b AND c is a tree nested to the left as deep as the chain is
// long; it becomes one AllOf (or AnyOf) whose terms are evaluated in order.
PredicatePtr BuildChain(const BinaryNode& top, const radius::Dictionary* dict) {
  std::vector<const Node*> operands;
  const Node* n = &top;
  while (n != nullptr && n->Kind() == NodeKind::Binary && static_cast<const BinaryNode*>(n)->Op == top.Op) {
    const auto* b = static_cast<const BinaryNode*>(n);
    operands.push_back(b->Right.get());
    n = b->Left.get();
  }
  operands.push_back(n);
  std::vector<PredicatePtr> terms;
  terms.reserve(operands.size());
  for (auto it = operands.rbegin(); it != operands.rend(); ++it) terms.push_back(Build(*it, dict));
  if (top.Op == TokenType::And) return std::make_unique<AllOf>(std::move(terms));
  return std::make_unique<AnyOf>(std::move(terms));
}

PredicatePtr Build(const Node* node, const radius::Dictionary* dict) {
  if (node == nullptr) return False();
  switch (node->Kind()) {
    case NodeKind::Binary: {
      const auto& b = static_cast<const BinaryNode&>(*node);
      if (b.Op != TokenType::And && b.Op != TokenType::Or) return False();
      return BuildChain(b, dict);
    }
    case NodeKind::Unary: {
      const auto& u = static_cast<const UnaryNode&>(*node);
      if (u.Op != TokenType::Not) return False();
      return std::make_unique<Negation>(Build(u.Expr.get(), dict));
    }
    case NodeKind::Exists: {
      const std::string& name = static_cast<const ExistsNode&>(*node).Attr;
      if (auto flag = FlagNamed(name)) return std::make_unique<TransactionFlag>(*flag);
      if (name == "packet.latency") return std::make_unique<LatencyOrder>(0, TokenType::Gte);
      if (name == "packet.authentic" || name == "packet.forged") {
        return std::make_unique<CheckFlag>(name == "packet.forged");
      }
      if (name == "packet.warning") return std::make_unique<WarningTest>(WarningTest::Kind::Any, "");
      return std::make_unique<HasAttr>(AttrKey(name, dict));
    }
    case NodeKind::Comparison:
      return BuildComparison(static_cast<const ComparisonNode&>(*node), dict);
    default:
      return False();
  }
}

}  // namespace

PredicatePtr BuildPredicate(const Node& root, const radius::Dictionary* dict) { return Build(&root, dict); }

}  // namespace vexlon::filter
