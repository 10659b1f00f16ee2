#include "session/filter_expr.hpp"

namespace vexlon::session {
namespace {

// Newlines and tabs take the lexer's escapes too, which keeps the expression on
// one line of the filter input; every other character stands for itself.
void AppendLiteral(std::string& out, std::string_view value) {
  out += '"';
  for (char c : value) {
    switch (c) {
      case '\\':
      case '"':
        out += '\\';
        out += c;
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  out += '"';
}

// An IPv4 address (or an IPv4-mapped one, which prints the same) is written bare,
// as the lexer reads it as an address. The lexer cannot read IPv6 text with hex
// letters or a leading colon, so other addresses are compared by their text.
void AppendAddress(std::string& out, const util::IPAddr& a) {
  if (a.V4Value()) {
    a.AppendTo(out);
  } else {
    AppendLiteral(out, a.ToString());
  }
}

}  // namespace

std::string FilterStringLiteral(std::string_view value) {
  std::string out;
  AppendLiteral(out, value);
  return out;
}

std::string FilterExprForSession(const Session& s) {
  std::string out;
  if (!s.AcctSessionID.empty()) {
    out += "Acct-Session-Id == ";
    AppendLiteral(out, s.AcctSessionID);
    out += " OR (User-Name == ";
    AppendLiteral(out, s.UserName);
    if (s.NASIPAddress) {
      out += " AND NAS-IP-Address == ";
      AppendAddress(out, *s.NASIPAddress);
    } else {
      out += " AND NOT exists NAS-IP-Address";
    }
    out += ')';
    return out;
  }
  if (!s.UserName.empty()) {
    out += "User-Name == ";
    AppendLiteral(out, s.UserName);
  }
  return out;
}

}  // namespace vexlon::session
