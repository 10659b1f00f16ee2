#pragma once
// Error values: a message, an optional kind that callers can test for, and the
// wrapped cause, so "decoding attributes: truncated attribute at offset 3" still
// lets a caller find the inner error. Functions return Result<T> instead of throwing.
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace vexlon::util {

enum class ErrorKind {
  Generic,
  Parse,     // a filter parse/lex error carrying a position
  NotFound,  // a file or entry that does not exist
};

class Error {
 public:
  Error() = default;
  explicit Error(std::string message, ErrorKind kind = ErrorKind::Generic)
      : message_(std::move(message)), kind_(kind) {}

  // "context: inner message", keeping inner reachable through cause().
  static Error Wrap(std::string_view context, const Error& inner);

  // The full text, including every wrapped cause.
  const std::string& Message() const { return message_; }
  ErrorKind Kind() const { return kind_; }
  const Error* Cause() const { return cause_.get(); }
  // The innermost error of the given kind along the cause chain, or nullptr.
  const Error* Find(ErrorKind kind) const;

  // Position data of parse errors (0 when not set).
  int pos = 0;
  int line = 0;
  int col = 0;

 private:
  std::string message_;
  ErrorKind kind_ = ErrorKind::Generic;
  std::shared_ptr<const Error> cause_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message) { return std::unexpected(Error(std::move(message))); }
inline std::unexpected<Error> Fail(Error e) { return std::unexpected(std::move(e)); }
inline std::unexpected<Error> Wrap(std::string_view context, const Error& inner) {
  return std::unexpected(Error::Wrap(context, inner));
}

}  // namespace vexlon::util
