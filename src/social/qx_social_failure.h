#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

namespace sorv::QXSocial {

// The social client's error: what went wrong, with a user text that is a short lower-case phrase.
// Thrown by every operation of the client (a JSON encoding failure of a request body aside).
class Failure : public std::exception {
public:
    enum class Case { previewTooBig, server, notSignedIn, badCredentials, offline };

    static Failure previewTooBig(std::int64_t bytes);
    // The message loses its control characters (it is often the server's own text).
    static Failure server(QString message);
    static Failure notSignedIn();
    static Failure badCredentials();
    static Failure offline();

    Case kind() const { return case_; }
    std::int64_t size() const { return size_; } // previewTooBig only
    const QString& message() const { return message_; } // server only

    // The user text; never empty.
    QString errorDescription() const;
    // A tab-sized label of the failure.
    QString shortLabel() const;

    const char* what() const noexcept override { return what_.c_str(); }

    friend bool operator==(const Failure& a, const Failure& b)
    {
        return a.case_ == b.case_ && a.size_ == b.size_ && a.message_ == b.message_;
    }

private:
    Failure(Case c, std::int64_t size, QString message);

    Case case_;
    std::int64_t size_ = 0;
    QString message_;
    std::string what_;
};

} // namespace sorv::QXSocial
