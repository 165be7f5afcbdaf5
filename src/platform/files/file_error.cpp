/*
 * Builds errors as a chain linked through `cause`, which describe and isDiskFull walk from the
 * outermost context inwards.
 */
#include "platform/files/file_error.h"

#include <cerrno>
#include <cstring>

namespace sorv {

FileError FileError::fromErrno(int err, const std::string& what)
{
    FileError e;
    e.code = err;
    e.message = what + ": " + std::strerror(err);
    return e;
}

FileError FileError::plain(std::string message)
{
    FileError e;
    e.message = std::move(message);
    return e;
}

FileError FileError::wrapped(std::string context) const
{
    FileError e;
    e.message = std::move(context);
    // Copies this error together with its own cause pointer, so repeated wrapping keeps the whole
    // chain. The new outer `code` stays 0.
    e.cause = std::make_shared<const FileError>(*this);
    return e;
}

std::string FileError::describe() const
{
    std::string text = message;
    for (const FileError* e = cause.get(); e; e = e->cause.get())
        text += ": " + e->message;
    return text;
}

bool isDiskFull(const FileError& error)
{
    // Checks every link, because a wrapped ENOSPC sits below an outer error whose code is 0.
    for (const FileError* e = &error; e; e = e->cause.get()) {
        if (e->code == ENOSPC || e->code == EDQUOT)
            return true;
    }
    return false;
}

const char* saveFailureText(const FileError& error)
{
    return isDiskFull(error) ? "DISK FULL" : "WRITE FAILED";
}

} // namespace sorv
