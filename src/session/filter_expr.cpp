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

// Addresses are written bare, so they compare as addresses: an IPv6 NAS address
// read from a detail file in another spelling (upper case, zeros written out)
// is still the same NAS. IPv4-mapped addresses print as dotted quads, which
// compare equal to them.
void AppendAddress(std::string& out, const util::IPAddr& a) { a.AppendTo(out); }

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
