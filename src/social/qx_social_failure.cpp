/*
 * Builds each kind of failure through one private constructor and turns it into user text. The
 * constructor renders the text once for what(), while errorDescription and shortLabel build theirs
 * from the stored case, size and message on each call.
 */
#include "social/qx_social_failure.h"

#include "social/qx_social_richtext.h"

namespace sorv::QXSocial {

Failure::Failure(Case c, std::int64_t size, QString message) : case_(c), size_(size), message_(std::move(message))
{
    // Must follow the member initialisers, since errorDescription reads them. The stored copy
    // keeps the pointer from what() valid as long as the object lives.
    what_ = errorDescription().toStdString();
}

Failure Failure::previewTooBig(std::int64_t bytes)
{
    return Failure(Case::previewTooBig, bytes, {});
}
Failure Failure::server(QString message)
{
    return Failure(Case::server, 0, printableText(message));
}
Failure Failure::notSignedIn()
{
    return Failure(Case::notSignedIn, 0, {});
}
Failure Failure::badCredentials()
{
    return Failure(Case::badCredentials, 0, {});
}
Failure Failure::offline()
{
    return Failure(Case::offline, 0, {});
}

QString Failure::errorDescription() const
{
    switch (case_) {
    case Case::previewTooBig:
        // Integer division drops the rest: 1,234,567 bytes reads "1234 kB".
        return QStringLiteral("preview is %1 kB — bluesky embeds it, keep it under 1 MB").arg(size_ / 1000);
    case Case::server:
        return message_;
    case Case::notSignedIn:
        return QStringLiteral("sign in to bluesky first");
    case Case::badCredentials:
        return QStringLiteral("handle or app password rejected");
    case Case::offline:
        return QStringLiteral("no connection");
    }
    return {};
}

QString Failure::shortLabel() const
{
    switch (case_) {
    case Case::previewTooBig:
        return QStringLiteral("too big");
    case Case::server:
        // Cut by grapheme, so no combined character is split.
        return leftGraphemes(message_, 28);
    case Case::notSignedIn:
        return QStringLiteral("sign in");
    case Case::badCredentials:
        return QStringLiteral("bad login");
    case Case::offline:
        return QStringLiteral("offline");
    }
    return {};
}

} // namespace sorv::QXSocial
