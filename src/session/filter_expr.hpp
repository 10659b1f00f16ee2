#pragma once
// Filter expressions that follow one session in the packet list.
#include <string>
#include <string_view>

#include "session/session.hpp"

namespace vexlon::session {

// Acct-Session-Id == "<id>" OR (User-Name == "<user>" AND NAS-IP-Address == <nas>)
// for a session with an id; User-Name == "<user>" for one with only a user name;
// "" for a session with neither. A session with an id but no NAS address (created
// by an answer whose request was not seen) has no address to compare with: its
// second test selects the user's packets that carry no NAS-IP-Address, as the
// answers that created it do:
//   Acct-Session-Id == "<id>" OR (User-Name == "<user>" AND NOT exists NAS-IP-Address)
std::string FilterExprForSession(const Session& s);

// value as a string literal of the filter language: between double quotes, with
// a backslash before every backslash and double quote, and newline and tab as
// backslash-n and backslash-t, so that the lexer reads back exactly value. (The
// lexer reads a byte that is not UTF-8 as U+FFFD; no literal can hold one.)
std::string FilterStringLiteral(std::string_view value);

}  // namespace vexlon::session
