/*
 * Turns token types and tokens into display text for messages: TokenTypeString looks a type up in
 * a table indexed by its enum value, and Token::String builds on it, quoting the token's value.
 */
#include "filter/token.hpp"

#include <fmt/format.h>

#include <array>

#include "util/text.hpp"

namespace vexlon::filter {
namespace {

// Indexed by the TokenType value, so the order must follow the enum from Eof = 0 to Timestamp =
// 28.
constexpr std::array<std::string_view, 29> kTokenNames = {
    "EOF", "error", "identifier", "string", "number", "regex",    "CIDR",   "IP address", "duration",  "==",
    "!=",  "<",     "<=",         ">",      ">=",     "contains", "=~",     "in",         "AND",       "OR",
    "NOT", "(",     ")",          "[",      "]",      ",",        "exists", "between",    "timestamp",
};

}  // namespace

std::string TokenTypeString(TokenType t) {
  auto i = static_cast<int>(t);
  // A value cast from outside the enum, such as 29 or -1, prints as Token(29) or Token(-1) instead
  // of reading past the table.
  if (i < 0 || i >= static_cast<int>(kTokenNames.size())) return fmt::format("Token({})", i);
  return std::string(kTokenNames[static_cast<size_t>(i)]);
}

std::string Token::String() const {
  switch (Type) {
    case TokenType::Eof:
      return "EOF";
    case TokenType::Error:
      // An error's value is its message, shown unquoted.
      return "error(" + Value + ")";
    default: {
      std::string out = TokenTypeString(Type);
      out += '(';
      util::AppendQuoted(out, Value);
      out += ')';
      return out;
    }
  }
}

}  // namespace vexlon::filter
