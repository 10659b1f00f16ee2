#include "config/key_case.hpp"

#include <locale.h>
#include <wctype.h>

#include "util/text.hpp"

namespace vexlon::config {
namespace {

// towlower needs a locale that knows Unicode; the process locale is left
// alone (it is whatever the user's environment says), so a private C.UTF-8 is
// used. Without it, only ASCII letters are folded.
locale_t UnicodeLocale() {
  static const locale_t kLoc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return kLoc;
}

}  // namespace

std::string FoldKey(std::string_view key) {
  bool ascii = true;
  for (char c : key) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  const locale_t loc = UnicodeLocale();
  if (ascii || loc == static_cast<locale_t>(nullptr)) return util::ToLowerASCII(key);

  std::string out;
  out.reserve(key.size());
  size_t i = 0;
  while (i < key.size()) {
    size_t start = i;
    int32_t cp = util::DecodeUTF8(key, i);
    if (cp < 0) {
      out.append(key.substr(start, i - start));
      continue;
    }
    util::AppendUTF8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc)));
  }
  return out;
}

}  // namespace vexlon::config
