/*
 * Builds error values. Wrap puts context in front of the message and copies the inner error's
 * position and detail, so Position and Detail still answer on the outer error. It also keeps a
 * copy of the inner error as the cause, which Find walks.
 */
#include "util/error.hpp"

namespace vexlon::util {

Error Error::AtPosition(std::string message, ParsePosition position) {
  Error e(std::move(message), ErrorKind::Parse);
  e.position_ = std::make_shared<const ParsePosition>(position);
  return e;
}

Error Error::Wrap(std::string_view context, const Error& inner) {
  Error e(std::string(context) + ": " + inner.message_, inner.kind_);
  e.position_ = inner.position_;
  e.detail_ = inner.detail_;
  e.cause_ = std::make_shared<const Error>(inner);
  return e;
}

const Error* Error::Find(ErrorKind kind) const {
  const Error* found = nullptr;
  for (const Error* e = this; e != nullptr; e = e->Cause()) {
    // The last match is kept, so the innermost error wins; Wrap copies the kind, so an error and
    // the one it wraps both match.
    if (e->kind_ == kind) found = e;
  }
  return found;
}

}  // namespace vexlon::util
