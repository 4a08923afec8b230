#pragma once

// The one way a fallible operation answers: a value, or an error that carries
// its cause (so a caller can pick a fallback) and the text the page receives.

#include <expected>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace base {

enum class ErrorKind {
  internal,   // a fault of ours, or a cause nobody needs to tell apart
  invalid,    // the caller's input was refused
  not_found,  // the thing asked for does not exist
  io,         // the file system failed
  store,      // the database failed
  transport,  // the request never got an answer (DNS, connect, time-out)
  status,     // the peer answered with an error status
  decode,     // the peer's answer could not be read
  // Refusals of the caller's input that the page tells apart (finer than invalid):
  too_long,    // a text over its length limit
  attachment,  // an attachment refused (count, kind, size)
  permission,  // the system denied what was asked for lack of permission
};

std::string_view to_string(ErrorKind kind);

struct Error {
  ErrorKind kind = ErrorKind::internal;
  std::string text;

  Error() = default;
  Error(ErrorKind k, std::string t) : kind(k), text(std::move(t)) {}
  // A bare text is an internal error: the common case at the command boundary.
  Error(std::string t) : text(std::move(t)) {}  // NOLINT(google-explicit-constructor)
  Error(const char* t) : text(t) {}             // NOLINT(google-explicit-constructor)
  Error(std::string_view t) : text(t) {}        // NOLINT(google-explicit-constructor)

  friend bool operator==(const Error& e, std::string_view t) { return e.text == t; }
  friend std::ostream& operator<<(std::ostream& os, const Error& e) {
    return os << '[' << to_string(e.kind) << "] " << e.text;
  }
};

inline std::string_view to_string(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::internal:
      return "internal";
    case ErrorKind::invalid:
      return "invalid";
    case ErrorKind::not_found:
      return "not_found";
    case ErrorKind::io:
      return "io";
    case ErrorKind::store:
      return "store";
    case ErrorKind::transport:
      return "transport";
    case ErrorKind::status:
      return "status";
    case ErrorKind::decode:
      return "decode";
    case ErrorKind::too_long:
      return "too_long";
    case ErrorKind::attachment:
      return "attachment";
    case ErrorKind::permission:
      return "permission";
  }
  return "internal";
}

// A value or an Error. Marked nodiscard: a dropped result fails the build.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result(std::expected<T, Error> other) : std::expected<T, Error>(std::move(other)) {}  // NOLINT
};

using Status = Result<void>;

inline std::unexpected<Error> fail(ErrorKind kind, std::string text) {
  return std::unexpected(Error(kind, std::move(text)));
}
inline std::unexpected<Error> fail(std::string text) {
  return std::unexpected(Error(std::move(text)));
}

// The same error with another text, the cause kept.
inline std::unexpected<Error> fail_as(const Error& cause, std::string text) {
  return std::unexpected(Error(cause.kind, std::move(text)));
}

}  // namespace base

// Forwards the error of a Result/Status to the caller, or yields its value.
// A GNU statement expression: g++ and clang both have it.
#define TRY(...)                                                                              \
  ({                                                                                          \
    auto&& tavizo_try_result_ = (__VA_ARGS__);                                                \
    if (!tavizo_try_result_) return ::std::unexpected(std::move(tavizo_try_result_).error()); \
    std::move(tavizo_try_result_).value();                                                    \
  })
