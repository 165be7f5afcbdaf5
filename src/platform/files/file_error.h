#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace sorv {

// A failure of file or coding work. `code` is the POSIX errno when the failure came from the
// system (0 otherwise); `cause` is the underlying failure this one wraps, so callers that add
// context keep the original error reachable (the take saver looks for a full disk anywhere in it).
struct FileError {
    int code = 0;
    std::string message;
    std::shared_ptr<const FileError> cause;

    // An error from errno `err`; the message is `what` followed by the system's text for it.
    static FileError fromErrno(int err, const std::string& what);
    // A non-system error (bad data, encoding failure).
    static FileError plain(std::string message);
    // A new error with this one as its cause.
    FileError wrapped(std::string context) const;
    // The whole chain, outermost first, joined by ": ".
    std::string describe() const;
};

// True when the error or any error in its cause chain is "no space left" (ENOSPC or EDQUOT).
bool isDiskFull(const FileError& error);

// The short text the take-save status shows: "DISK FULL" or "WRITE FAILED".
const char* saveFailureText(const FileError& error);

// The outcome of an operation without a value: default-constructed means success.
class [[nodiscard]] FileStatus {
public:
    FileStatus() = default;
    FileStatus(FileError error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only valid when !ok().
    const FileError& error() const { return *error_; }

private:
    std::optional<FileError> error_;
};

// A value or the error that kept it from being made.
template <class T>
class [[nodiscard]] FileResult {
public:
    FileResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    FileResult(FileError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only valid when ok().
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    // Only valid when !ok().
    const FileError& error() const { return std::get<1>(state_); }
    FileStatus status() const { return ok() ? FileStatus() : FileStatus(error()); }

private:
    std::variant<T, FileError> state_;
};

} // namespace sorv
