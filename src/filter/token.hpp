#pragma once
// Tokens of the filter language: what the lexer produces and the parser reads.
#include <string>
#include <string_view>

namespace vexlon::filter {

enum class TokenType : int {
  Eof = 0,
  Error = 1,
  Ident = 2,
  String = 3,
  Number = 4,
  Regex = 5,
  CIDR = 6,
  IPAddr = 7,
  Duration = 8,  // reserved: no text lexes as a duration
  // Comparison operators: one contiguous block, Eq to In.
  Eq = 9,
  Neq = 10,
  Lt = 11,
  Lte = 12,
  Gt = 13,
  Gte = 14,
  Contains = 15,
  Match = 16,
  In = 17,
  And = 18,
  Or = 19,
  Not = 20,
  LParen = 21,
  RParen = 22,
  LBracket = 23,
  RBracket = 24,
  Comma = 25,
  Exists = 26,
  Between = 27,  // a keyword no rule accepts, so it is always a syntax error
  Timestamp = 28,
};

// The display name ("EOF", "identifier", "==", "AND", ...); "Token(%d)" outside the table.
std::string TokenTypeString(TokenType t);

inline bool IsComparisonOp(TokenType t) {
  return static_cast<int>(t) >= static_cast<int>(TokenType::Eq) &&
         static_cast<int>(t) <= static_cast<int>(TokenType::In);
}

struct Token {
  TokenType Type = TokenType::Eof;
  // The text as written (keywords keep their case); the unescaped content of a
  // string; the pattern of a regex; the message of an error token.
  std::string Value;
  int Pos = 0;   // byte offset of the first character
  int Line = 1;  // from 1
  int Col = 1;   // from 1, in characters

  // "EOF", "error(<message>)", or the display name and the quoted value: identifier("User-Name").
  std::string String() const;

  friend bool operator==(const Token&, const Token&) = default;
};

}  // namespace vexlon::filter
