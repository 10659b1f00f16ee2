/*
 * Builds Error values from errno codes: an optional context, then the lowercased system reason,
 * with ENOENT and ENOTDIR marked NotFound.
 */
#include "util/system_error.hpp"

#include <cerrno>
#include <string>

#include "util/text.hpp"

namespace vexlon::util {
namespace {

ErrorKind KindOf(int err) { return err == ENOENT || err == ENOTDIR ? ErrorKind::NotFound : ErrorKind::Generic; }

}  // namespace

Error SystemError(std::string_view context, int err) {
  std::string message(context);
  message += ": ";
  message += SystemErrorText(err);
  return Error(std::move(message), KindOf(err));
}

Error SystemError(int err) { return Error(SystemErrorText(err), KindOf(err)); }

}  // namespace vexlon::util
