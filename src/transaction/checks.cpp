/*
 * Turns the check results into the fixed texts that outputs and filters show. VerdictName names
 * each verdict but NotChecked, which gets the empty text. WarningText reads one flag at a time,
 * and any other value gets the empty text.
 */
#include "transaction/checks.hpp"

namespace vexlon::transaction {

std::string_view VerdictName(Verdict v) {
  switch (v) {
    case Verdict::Valid:
      return "valid";
    case Verdict::Invalid:
      return "invalid";
    case Verdict::Unverifiable:
      return "unverifiable";
    case Verdict::Absent:
      return "absent";
    case Verdict::NotChecked:
      break;
  }
  return "";
}

// Only a value with exactly one flag bit set matches a case; a whole warnings byte with two flags
// set, or zero, yields the empty text. Callers must test each of the kWarningCount bits apart.
std::string_view WarningText(uint8_t bit) {
  switch (bit) {
    case kAccessRequestWithoutMessageAuthenticator:
      return "Access-Request without Message-Authenticator";
    case kProxyStateWithoutMessageAuthenticator:
      return "Proxy-State without Message-Authenticator";
    case kAnswerWithoutMessageAuthenticator:
      return "Access answer without Message-Authenticator";
    case kMessageAuthenticatorNotFirst:
      return "Message-Authenticator not the first attribute";
    case kProxyStateDiffers:
      return "Proxy-State differs from the request's";
    case kAuthenticationAttributeInAccounting:
      return "Message-Authenticator or EAP-Message in Accounting-Request";
    default:
      break;
  }
  return "";
}

}  // namespace vexlon::transaction
