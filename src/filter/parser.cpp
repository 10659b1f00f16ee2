/*
 * Turns filter text into a syntax tree. Parse runs the Lexer to completion, then Parser reads the
 * token list by recursive descent, with precedence climbing for AND and OR. Values are checked and
 * converted while parsing: numbers to int64, regular expressions compiled by RE2, networks and
 * addresses parsed. A malformed value is therefore a parse error at its own token. A depth counter
 * shared by NOT, parentheses and lists bounds the recursion.
 */
#include "filter/parser.hpp"

#include <fmt/format.h>
#include <re2/re2.h>

#include <charconv>
#include <vector>

#include "filter/lexer.hpp"
#include "util/text.hpp"

namespace vexlon::filter {
namespace {

// Regular expressions come from whoever types the filter: bound their memory so a
// pathological pattern fails to compile instead of growing without limit, and
// keep RE2 from logging to the terminal.
constexpr int64_t kRegexMaxMem = 8 << 20;

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  util::Result<NodePtr> Run() {
    auto expr = ParseExpression(0);
    if (!expr) return expr;
    // Leftover input, such as a stray ')', is an error at that token.
    if (Cur().Type != TokenType::Eof) return Errorf("unexpected token " + Cur().String());
    return expr;
  }

 private:
  using Parsed = util::Result<NodePtr>;

  // Counts one level of nesting for as long as it lives.
  class Nesting {
   public:
    explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
    // Undoes the count on every return path, errors included.
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    // Checked after counting, so kMaxNesting levels are allowed and the next one fails.
    bool TooDeep() const { return depth_ > kMaxNesting; }

   private:
    int& depth_;
  };

  const Token& Cur() const { return tokens_[idx_]; }
  void Advance() {
    // Never steps past the last token, which Tokenize guarantees is Eof, so Cur() stays valid at
    // the end of input.
    if (idx_ + 1 < tokens_.size()) ++idx_;
  }

  std::unexpected<util::Error> Errorf(const std::string& message) const {
    const Token& t = Cur();
    return util::Fail(
        util::Error::AtPosition(fmt::format("parse error at position {}: {}", t.Pos, message), {t.Pos, t.Line, t.Col}));
  }
  std::unexpected<util::Error> TooDeep() const {
    return Errorf(fmt::format("expression nested too deeply (more than {} levels)", kMaxNesting));
  }

  static int InfixPrecedence(TokenType t) {
    // AND binds tighter than OR; any other token returns 0 and so ends the loop in
    // ParseExpression.
    if (t == TokenType::And) return 2;
    if (t == TokenType::Or) return 1;
    return 0;
  }

  Parsed ParseExpression(int min_prec) {
    auto left = ParsePrefix();
    if (!left) return left;
    for (;;) {
      int prec = InfixPrecedence(Cur().Type);
      // Equal precedence stops the inner call, so a and b and c groups as (a and b) and c, built
      // by this loop rather than by recursion. For a or b and c, the inner call at level 1 takes b
      // and c, giving a or (b and c).
      if (min_prec >= prec) return left;
      TokenType op = Cur().Type;
      Advance();
      auto right = ParseExpression(prec);
      if (!right) return right;
      left = std::make_unique<BinaryNode>(std::move(*left), op, std::move(*right));
    }
  }

  Parsed ParsePrefix() {
    switch (Cur().Type) {
      case TokenType::Ident:
      case TokenType::Timestamp:
        return ParseIdentOrComparison();
      case TokenType::Not:
        return ParseNot();
      case TokenType::LParen:
        return ParseGrouped();
      case TokenType::Exists:
        return ParseExists();
      default:
        return Errorf("unexpected token " + Cur().String() + ", expected expression");
    }
  }

  Parsed ParseNot() {
    Nesting level(depth_);
    if (level.TooDeep()) return TooDeep();
    Advance();
    // Above every infix precedence: NOT takes a single operand.
    auto operand = ParseExpression(3);
    if (!operand) return operand;
    return std::make_unique<UnaryNode>(TokenType::Not, std::move(*operand));
  }

  Parsed ParseGrouped() {
    Nesting level(depth_);
    if (level.TooDeep()) return TooDeep();
    Advance();
    auto inner = ParseExpression(0);
    if (!inner) return inner;
    if (Cur().Type != TokenType::RParen) return Errorf("expected ')', got " + Cur().String());
    Advance();
    return inner;
  }

  Parsed ParseExists() {
    Advance();
    // Only an Ident may follow; a name that reads as a keyword or as an address is rejected here.
    if (Cur().Type != TokenType::Ident) {
      return Errorf("expected attribute name after 'exists', got " + Cur().String());
    }
    auto node = std::make_unique<ExistsNode>(Cur().Value);
    Advance();
    return node;
  }

  Parsed ParseIdentOrComparison() {
    auto ident = std::make_unique<IdentNode>(Cur().Value);
    Advance();
    // A name not followed by a comparison operator tests whether the attribute is present, the
    // same node EXISTS builds.
    if (!IsComparisonOp(Cur().Type)) return std::make_unique<ExistsNode>(std::move(ident->Name));
    TokenType op = Cur().Type;
    Advance();
    auto value = ParseValue();
    if (!value) return value;
    return std::make_unique<ComparisonNode>(std::move(ident), op, std::move(*value));
  }

  // Each branch steps over its token only on success, so an error points at the value.
  Parsed ParseValue() {
    const Token& t = Cur();
    NodePtr node;
    switch (t.Type) {
      case TokenType::Ident:
      case TokenType::String:
        // An unquoted name in value position is taken as text, like a quoted string.
        node = std::make_unique<StringNode>(t.Value);
        break;
      case TokenType::Number: {
        auto n = ParseNumber(t.Value);
        if (!n) return Errorf("invalid number " + util::Quote(t.Value) + ": " + n.error());
        node = std::make_unique<NumberNode>(*n, t.Value);
        break;
      }
      case TokenType::Regex: {
        auto regex = CompileRegex(t.Value);
        if (!regex) return Errorf("invalid regex /" + t.Value + "/: " + regex.error());
        node = std::make_unique<RegexNode>(t.Value, std::move(*regex));
        break;
      }
      case TokenType::CIDR: {
        auto network = ParseNetwork(t.Value);
        if (!network) return Errorf("invalid CIDR " + util::Quote(t.Value) + ": " + network.error());
        node = std::make_unique<CIDRNode>(*network, t.Value);
        break;
      }
      case TokenType::IPAddr: {
        auto addr = util::IPAddr::Parse(t.Value);
        if (!addr) return Errorf("invalid IP address " + util::Quote(t.Value));
        node = std::make_unique<IPAddrNode>(To16(*addr), t.Value);
        break;
      }
      case TokenType::LBracket:
        // ParseList steps over its own brackets, so this returns without the Advance below.
        return ParseList();
      default:
        return Errorf("expected value, got " + t.String());
    }
    Advance();
    return node;
  }

  Parsed ParseList() {
    Nesting level(depth_);
    if (level.TooDeep()) return TooDeep();
    Advance();
    std::vector<NodePtr> items;
    // An empty list [] is accepted. After a comma another item is required, so [a,] fails at ']',
    // and Eof before ']' fails at the comma check.
    while (Cur().Type != TokenType::RBracket) {
      if (!items.empty()) {
        if (Cur().Type != TokenType::Comma) return Errorf("expected ',' or ']' in list, got " + Cur().String());
        Advance();
      }
      auto item = ParseValue();
      if (!item) return item;
      items.push_back(std::move(*item));
    }
    Advance();
    return std::make_unique<ListNode>(std::move(items));
  }

  static std::expected<int64_t, std::string> ParseNumber(std::string_view text) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    // Decimal only: 9223372036854775808 is out of range, and 1.5 stops at the dot, which makes it
    // invalid syntax.
    if (ec == std::errc::result_out_of_range) return std::unexpected("value out of range");
    if (ec != std::errc() || end != text.data() + text.size()) return std::unexpected("invalid syntax");
    return v;
  }

  static std::expected<std::unique_ptr<const re2::RE2>, std::string> CompileRegex(const std::string& pattern) {
    re2::RE2::Options options;
    options.set_log_errors(false);
    options.set_max_mem(kRegexMaxMem);
    // Groups in the pattern still group, but record no submatches.
    options.set_never_capture(true);
    auto re = std::make_unique<const re2::RE2>(pattern, options);
    if (!re->ok()) return std::unexpected(re->error());
    return re;
  }

  // An address, a slash and a decimal prefix length of at most 32 or 128 bits.
  static std::expected<util::IPPrefix, std::string> ParseNetwork(std::string_view text) {
    size_t slash = text.find('/');
    std::string_view addr_text = text.substr(0, slash);
    std::string_view bits_text = text.substr(slash + 1);
    auto addr = util::IPAddr::Parse(addr_text);
    if (!addr) return std::unexpected("bad address " + util::Quote(addr_text));
    uint64_t bits = 0;
    auto [end, ec] = std::from_chars(bits_text.data(), bits_text.data() + bits_text.size(), bits, 10);
    if (bits_text.empty() || end != bits_text.data() + bits_text.size() ||
        (ec != std::errc() && ec != std::errc::result_out_of_range)) {
      return std::unexpected("bad prefix length " + util::Quote(bits_text));
    }
    const uint64_t max = addr->IsV4() ? 32 : 128;
    if (ec == std::errc::result_out_of_range || bits > max) {
      return std::unexpected(fmt::format("prefix length {} out of range (0-{})", bits_text, max));
    }
    auto network = util::IPPrefix::Parse(fmt::format("{}/{}", addr_text, bits));
    if (!network) return std::unexpected("bad address " + util::Quote(addr_text));
    return *network;
  }

  // The 16-byte form: IPv4 as IPv4-mapped IPv6.
  static util::IPAddr To16(const util::IPAddr& a) {
    if (a.IsV6()) return a;
    uint8_t b[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    auto v4 = a.Bytes();
    std::copy(v4.begin(), v4.end(), b + 12);
    return util::IPAddr::V6(b);
  }

  std::vector<Token> tokens_;
  size_t idx_ = 0;
  int depth_ = 0;
};

}  // namespace

util::Result<NodePtr> Parse(std::string_view input) {
  Lexer lexer(input);
  auto tokens = lexer.Tokenize();
  if (!tokens) return util::Fail(tokens.error());
  // A lexer error is returned as the lexer built it; the parser runs only on a complete token list
  // ending in Eof.
  return Parser(std::move(*tokens)).Run();
}

}  // namespace vexlon::filter
