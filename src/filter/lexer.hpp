#pragma once
// Turns a filter expression into tokens in one left-to-right pass, stopping at
// the first character that starts no token. Positions are kept as a byte offset
// (for slicing the text) and as a line and a column counted in characters (for
// pointing at the place on screen).
#include <string_view>
#include <vector>

#include "filter/token.hpp"
#include "util/error.hpp"

namespace vexlon::filter {

class Lexer {
 public:
  // The text must outlive the lexer; tokens copy what they keep.
  explicit Lexer(std::string_view input) : input_(input) {}

  // Every token up to and including EOF. On a lexical error: an error of kind
  // Parse, "lexer error at position %d (line %d, col %d): %s", whose pos, line
  // and col are those of the error token; Tokens() then ends with that token.
  util::Result<std::vector<Token>> Tokenize();

  // The tokens read so far.
  const std::vector<Token>& Tokens() const { return tokens_; }

 private:
  Token NextToken();
  Token ReadString(char32_t quote);
  Token ReadRegex();
  Token ReadNumberOrIP();
  Token ReadIdentOrKeyword();
  // An IPv6 address (or prefix, with "/bits") starting here, such as
  // 2001:db8::1, fe80::/10 or ::1; false, with nothing read, when the text
  // here is not one.
  bool ReadIPv6(Token& out);
  void SkipWhitespace();

  // The character at the current offset (0 at the end) and its width in bytes;
  // a byte that is not valid UTF-8 reads as U+FFFD, one byte wide.
  char32_t Peek() const;
  char32_t PeekAt(size_t n) const;
  char32_t Decode(size_t at, size_t* width) const;
  void Advance();
  bool AtEnd() const { return pos_ >= input_.size(); }

  Token Make(TokenType type, std::string value) const;
  Token MakeText(TokenType type) const;

  std::string_view input_;
  size_t pos_ = 0;
  size_t start_ = 0;
  int line_ = 1;
  int col_ = 1;
  int start_line_ = 1;
  int start_col_ = 1;
  std::vector<Token> tokens_;
};

inline Lexer NewLexer(std::string_view input) { return Lexer(input); }

}  // namespace vexlon::filter
