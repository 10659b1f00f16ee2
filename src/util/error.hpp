#pragma once
// Error values: a message, an optional kind that callers can test for, and the
// wrapped cause, so "decoding attributes: truncated attribute at offset 3" still
// lets a caller find the inner error. Where a caller must tell errors apart
// finer than by kind (why a datagram did not decode), the error carries a
// detail value it switches on; message text is for people, never parsed.
// Functions return Result<T> instead of throwing, and a Result cannot be
// ignored: the compiler rejects a dropped one.
#include <any>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vexlon::util {

enum class ErrorKind {
  Generic,
  Parse,     // a parse/lex error in a text the user typed; carries a ParsePosition
  NotFound,  // a file or entry that does not exist
  Decode,    // bytes from the wire that do not decode; carries radius::DecodeProblem
};

// Where in its text a parse error happened.
struct ParsePosition {
  int pos = 0;   // byte offset
  int line = 0;  // from 1
  int col = 0;   // from 1, in characters
};

class [[nodiscard]] Error {
 public:
  Error() = default;
  explicit Error(std::string message, ErrorKind kind = ErrorKind::Generic)
      : message_(std::move(message)), kind_(kind) {}

  // An error of kind Parse at a position of the parsed text.
  static Error AtPosition(std::string message, ParsePosition position);
  // "context: inner message", keeping inner reachable through Cause().
  static Error Wrap(std::string_view context, const Error& inner);
  // An error carrying a value that says what went wrong, found again with
  // Detail<T>() on it and on every error that wraps it.
  template <class T>
  static Error WithDetail(std::string message, ErrorKind kind, T detail) {
    Error e(std::move(message), kind);
    e.detail_ = std::make_shared<const std::any>(std::move(detail));
    return e;
  }

  // The full text, including every wrapped cause.
  const std::string& Message() const { return message_; }
  ErrorKind Kind() const { return kind_; }
  const Error* Cause() const { return cause_.get(); }
  // The innermost error of the given kind along the cause chain, or nullptr.
  const Error* Find(ErrorKind kind) const;
  // Where the parse error this is (or wraps) happened; nullptr for other errors.
  const ParsePosition* Position() const { return position_.get(); }
  // The detail of type T this error (or the error it wraps) carries; nullptr
  // when it carries none or one of another type.
  template <class T>
  const T* Detail() const {
    return detail_ ? std::any_cast<T>(detail_.get()) : nullptr;
  }

 private:
  std::string message_;
  ErrorKind kind_ = ErrorKind::Generic;
  std::shared_ptr<const Error> cause_;
  std::shared_ptr<const ParsePosition> position_;
  std::shared_ptr<const std::any> detail_;
};

// std::expected that must be looked at: the standard type cannot carry the
// attribute, so Result derives from it and adds nothing else.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using Base = std::expected<T, Error>;
  using Base::Base;
  Result() = default;
  // From a plain std::expected (or another Result) of a convertible value.
  template <class U>
    requires std::is_constructible_v<Base, std::expected<U, Error>>
  Result(std::expected<U, Error> other) : Base(std::move(other)) {}  // NOLINT(google-explicit-constructor)
};

using Status = Result<void>;

inline std::unexpected<Error> Fail(std::string message) { return std::unexpected(Error(std::move(message))); }
inline std::unexpected<Error> Fail(Error e) { return std::unexpected(std::move(e)); }
inline std::unexpected<Error> Wrap(std::string_view context, const Error& inner) {
  return std::unexpected(Error::Wrap(context, inner));
}

}  // namespace vexlon::util
