/*
 * Implements Lexer. NextToken skips white space, records where the token starts (byte offset,
 * line, column), then dispatches on the first character to a reader that moves through the text
 * with Advance. Tokenize calls it until Eof, or until an Error token, which it turns into a
 * positioned error. Peek and Decode read UTF-8 one character at a time, so columns count
 * characters while offsets count bytes.
 */
#include "filter/lexer.hpp"

#include <fmt/format.h>

#include "filter/char_class.hpp"
#include "util/ip.hpp"
#include "util/text.hpp"

namespace vexlon::filter {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char32_t c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsIdentStart(char32_t c) { return c == '_' || IsLetter(c); }
bool IsIdentChar(char32_t c) { return c == '_' || c == '-' || c == '.' || IsLetter(c) || IsDecimalDigit(c); }

// One character quoted: single quotes, with the quote and the backslash escaped
// and non-printable characters written as escapes, as string quoting does.
std::string QuoteChar(char32_t c) {
  // The two quote characters are written out directly rather than through util::Quote. For any
  // other character, the outer characters of the quoted form are replaced by single quotes.
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  std::string utf8;
  util::AppendUTF8(utf8, c);
  std::string quoted = util::Quote(utf8);
  quoted.front() = '\'';
  quoted.back() = '\'';
  return quoted;
}

// Keywords compare upper-cased, so case does not matter. Only two non-ASCII
// letters upper-case into ASCII (dotless i and long s); any other one rules a
// keyword out.
TokenType KeywordOf(std::string_view text) {
  // Ten bytes hold the longest keyword, TIMESTAMP (nine). A word reaching an eleventh character is
  // an identifier, decided before that character's case is looked at.
  char upper[10];
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    int32_t c = util::DecodeUTF8(text, i);
    if (n == sizeof upper) return TokenType::Ident;
    if (c >= 'a' && c <= 'z') {
      upper[n++] = static_cast<char>(c - 0x20);
    } else if (c >= 0 && c < 0x80) {
      // Other ASCII characters, such as digits, '-', '_' and '.', are kept as they are and simply
      // match no keyword; a byte that is not valid UTF-8 has a negative c and falls to the last
      // branch.
      upper[n++] = static_cast<char>(c);
    } else if (c == 0x131) {
      upper[n++] = 'I';
    } else if (c == 0x17F) {
      upper[n++] = 'S';
    } else {
      return TokenType::Ident;
    }
  }
  std::string_view word(upper, n);
  if (word == "IN") return TokenType::In;
  if (word == "OR") return TokenType::Or;
  if (word == "AND") return TokenType::And;
  if (word == "NOT") return TokenType::Not;
  if (word == "EXISTS") return TokenType::Exists;
  if (word == "BETWEEN") return TokenType::Between;
  if (word == "CONTAINS") return TokenType::Contains;
  if (word == "TIMESTAMP") return TokenType::Timestamp;
  return TokenType::Ident;
}

}  // namespace

util::Result<std::vector<Token>> Lexer::Tokenize() {
  for (;;) {
    tokens_.push_back(NextToken());
    const Token& t = tokens_.back();
    if (t.Type == TokenType::Eof) return tokens_;
    if (t.Type == TokenType::Error) {
      return util::Fail(util::Error::AtPosition(
          fmt::format("lexer error at position {} (line {}, col {}): {}", t.Pos, t.Line, t.Col, t.Value),
          {t.Pos, t.Line, t.Col}));
    }
  }
}

char32_t Lexer::Decode(size_t at, size_t* width) const {
  size_t i = at;
  int32_t c = util::DecodeUTF8(input_, i);
  *width = i - at;
  return c < 0 ? kReplacement : static_cast<char32_t>(c);
}

char32_t Lexer::Peek() const { return PeekAt(0); }

char32_t Lexer::PeekAt(size_t n) const {
  // n is a byte offset from pos_, not a character count; NextToken uses PeekAt(1) only to test the
  // byte after an ASCII character. Past the end the result is 0, which no token character equals.
  if (pos_ + n >= input_.size()) return 0;
  size_t width;
  return Decode(pos_ + n, &width);
}

void Lexer::Advance() {
  if (AtEnd()) return;
  size_t width;
  Decode(pos_, &width);
  pos_ += width;
  // Each call moves one character, so col_ counts characters while pos_ counts bytes.
  ++col_;
}

void Lexer::SkipWhitespace() {
  while (!AtEnd()) {
    char32_t c = Peek();
    if (c == '\n') {
      // col_ goes to 0 because the Advance below takes it past the newline to 1, the column of the
      // next line's first character.
      ++line_;
      col_ = 0;
    }
    if (!IsSpace(c)) return;
    Advance();
  }
}

Token Lexer::Make(TokenType type, std::string value) const {
  return Token{type, std::move(value), static_cast<int>(start_), start_line_, start_col_};
}

Token Lexer::MakeText(TokenType type) const { return Make(type, std::string(input_.substr(start_, pos_ - start_))); }

Token Lexer::NextToken() {
  SkipWhitespace();
  if (AtEnd()) return Token{TokenType::Eof, "", static_cast<int>(pos_), line_, col_};
  start_ = pos_;
  start_line_ = line_;
  start_col_ = col_;

  const char32_t c = Peek();
  const char32_t next = PeekAt(1);
  auto single = [&](TokenType type) {
    Advance();
    return MakeText(type);
  };
  auto pair = [&](TokenType type) {
    Advance();
    Advance();
    return MakeText(type);
  };
  switch (c) {
    case '"':
    case '\'':
      return ReadString(c);
    case '(':
      return single(TokenType::LParen);
    case ')':
      return single(TokenType::RParen);
    case ',':
      return single(TokenType::Comma);
    case '[':
      return single(TokenType::LBracket);
    case ']':
      return single(TokenType::RBracket);
    case '/':
      return ReadRegex();
    case '=':
      // A lone '=' is no operator: it falls through to the error below, as does a single '&' or
      // '|'.
      if (next == '=') return pair(TokenType::Eq);
      if (next == '~') return pair(TokenType::Match);
      break;
    case '!':
      return next == '=' ? pair(TokenType::Neq) : single(TokenType::Not);
    case '<':
      return next == '=' ? pair(TokenType::Lte) : single(TokenType::Lt);
    case '>':
      return next == '=' ? pair(TokenType::Gte) : single(TokenType::Gt);
    case '&':
      if (next == '&') return pair(TokenType::And);
      break;
    case '|':
      if (next == '|') return pair(TokenType::Or);
      break;
    case ':': {
      Token address;
      // Only "::" can open an IPv6 text with a colon, as in ::1; a lone ':' is an error.
      if (next == ':' && ReadIPv6(address)) return address;
      break;
    }
    default: {
      if (IsDigit(c)) return ReadNumberOrIP();
      Token address;
      // A name that begins with a hex letter, such as fe80::1 or abc, is tried as an IPv6 address
      // first. Without a colon in the run, or when the run does not parse, it is read as a name.
      if (IsHexDigit(c) && ReadIPv6(address)) return address;
      if (IsIdentStart(c)) return ReadIdentOrKeyword();
      break;
    }
  }
  Advance();
  return Make(TokenType::Error, "unexpected character " + QuoteChar(c));
}

Token Lexer::ReadString(char32_t quote) {
  Advance();
  std::string value;
  for (;;) {
    if (AtEnd()) return Make(TokenType::Error, "unterminated string");
    char32_t c = Peek();
    if (c == '\\') {
      Advance();
      // A backslash as the last character leaves nothing to escape; the loop then stops at the end
      // check with an unterminated string.
      if (AtEnd()) continue;
      char32_t e = Peek();
      switch (e) {
        case '"':
          value += '"';
          break;
        case '\'':
          value += '\'';
          break;
        case '\\':
          value += '\\';
          break;
        case 'n':
          value += '\n';
          break;
        case 't':
          value += '\t';
          break;
        default:
          // Unknown escapes are kept as written.
          value += '\\';
          util::AppendUTF8(value, e);
          break;
      }
      Advance();
      continue;
    }
    if (c == quote) {
      Advance();
      return Make(TokenType::String, std::move(value));
    }
    util::AppendUTF8(value, c);
    Advance();
  }
}

Token Lexer::ReadRegex() {
  Advance();
  std::string pattern;
  for (;;) {
    if (AtEnd()) return Make(TokenType::Error, "unterminated regex");
    char32_t c = Peek();
    if (c == '\\') {
      // The pair goes to the regex compiler unchanged: "\/" is a literal slash there too.
      Advance();
      if (AtEnd()) continue;
      pattern += '\\';
      util::AppendUTF8(pattern, Peek());
      Advance();
      continue;
    }
    if (c == '/') break;
    util::AppendUTF8(pattern, c);
    Advance();
  }
  Advance();
  return Make(TokenType::Regex, std::move(pattern));
}

bool Lexer::ReadIPv6(Token& out) {
  // The longest run of characters an IPv6 text can hold (hex digits, colons,
  // and dots for an embedded IPv4 address); it is an address only if the whole
  // run reads as one.
  size_t end = pos_;
  bool colon = false;
  // The run is scanned byte by byte, so any multi-byte character ends it.
  while (end < input_.size() &&
         (IsHexDigit(static_cast<unsigned char>(input_[end])) || input_[end] == ':' || input_[end] == '.')) {
    colon = colon || input_[end] == ':';
    ++end;
  }
  if (!colon) return false;
  auto address = util::IPAddr::Parse(input_.substr(pos_, end - pos_));
  // Nothing has been consumed up to here, so returning false leaves pos_ where the caller began.
  if (!address || !address->IsV6()) return false;
  while (pos_ < end) Advance();
  if (Peek() != '/') {
    out = MakeText(TokenType::IPAddr);
    return true;
  }
  // The prefix length, as an IPv4 CIDR takes it: the digits after the slash.
  Advance();
  while (!AtEnd() && IsDigit(Peek())) Advance();
  // The prefix length is not checked here: fe80::/200 lexes as one CIDR token and is rejected when
  // the parser reads the network, and fe80::/ gives an empty length there.
  out = MakeText(TokenType::CIDR);
  return true;
}

Token Lexer::ReadNumberOrIP() {
  Token address;
  if (ReadIPv6(address)) return address;
  // Digits followed by a letter or a hyphen begin a name (3GPP-IMSI).
  size_t digits_end = pos_;
  while (digits_end < input_.size() && IsDigit(static_cast<unsigned char>(input_[digits_end]))) ++digits_end;
  if (digits_end < input_.size()) {
    size_t width;
    const char32_t after = Decode(digits_end, &width);
    if (after == '-' || after == '_' || IsLetter(after)) return ReadIdentOrKeyword();
  }
  bool dot = false, colon = false, slash = false;
  int dots = 0;
  while (!AtEnd()) {
    char32_t c = Peek();
    if (IsDigit(c)) {
      Advance();
    } else if (c == '.') {
      dot = true;
      ++dots;
      Advance();
    } else if (c == ':') {
      colon = true;
      Advance();
    } else if (c == '/' && (dot || colon)) {
      slash = true;
      Advance();
    } else {
      break;
    }
  }
  if (slash) return MakeText(TokenType::CIDR);
  if (dots >= 3 || colon) return MakeText(TokenType::IPAddr);
  return MakeText(TokenType::Number);
}

Token Lexer::ReadIdentOrKeyword() {
  while (!AtEnd() && IsIdentChar(Peek())) Advance();
  // Identifier characters include '-' and '.', so packet.type and Acct-Status-Type are single
  // tokens; the text keeps its case, and only the type changes if KeywordOf recognises a keyword.
  Token t = MakeText(TokenType::Ident);
  t.Type = KeywordOf(t.Value);
  return t;
}

}  // namespace vexlon::filter
