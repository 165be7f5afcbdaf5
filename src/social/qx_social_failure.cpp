#include "social/qx_social_failure.h"

#include "social/qx_social_richtext.h"

namespace sorv::QXSocial {
namespace {

// Server text reaches a terminal (the command-line tool, the log) and the UI, where control
// characters could move the cursor, rewrite what is shown or ring the bell: line breaks and
// tabs become single spaces, the rest are dropped.
QString printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control)
            out += c;
        else if (c.isSpace() && !out.endsWith(QLatin1Char(' ')))
            out += QLatin1Char(' ');
    }
    return out.trimmed();
}

} // namespace

Failure::Failure(Case c, std::int64_t size, QString message) : case_(c), size_(size), message_(std::move(message))
{
    what_ = errorDescription().toStdString();
}

Failure Failure::previewTooBig(std::int64_t bytes)
{
    return Failure(Case::previewTooBig, bytes, {});
}
Failure Failure::server(QString message)
{
    return Failure(Case::server, 0, printable(message));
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
