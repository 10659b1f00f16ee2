#include "util/error.hpp"

namespace vexlon::util {

Error Error::Wrap(std::string_view context, const Error& inner) {
  Error e(std::string(context) + ": " + inner.message_, inner.kind_);
  e.pos = inner.pos;
  e.line = inner.line;
  e.col = inner.col;
  e.cause_ = std::make_shared<const Error>(inner);
  return e;
}

const Error* Error::Find(ErrorKind kind) const {
  const Error* found = nullptr;
  for (const Error* e = this; e != nullptr; e = e->Cause()) {
    if (e->kind_ == kind) found = e;
  }
  return found;
}

}  // namespace vexlon::util
