/*
 * Builds release notes from plain texts and orders version strings. isOlder relies on
 * versionNumbers, which turns a version into a list of numbers.
 */
#include "onboarding/qx_whats_new.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace sorv::QXWhatsNew {

Release release(QString version, QString date, QString headline, const std::vector<ItemText>& items,
                const QString& link, QString linkLabel)
{
    Release r{std::move(version), std::move(date), std::move(headline), {}, {}, std::move(linkLabel)};
    // Item equality includes the id, so two releases built from the same non-empty items compare
    // unequal.
    for (const ItemText& item : items)
        r.items.push_back({QUuid::createUuid(), item.kind, item.text});
    const QUrl url(link, QUrl::StrictMode);
    if (!link.isEmpty() && url.isValid() && !url.isRelative())
        r.link = url;
    return r;
}

QString appVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

namespace {

std::vector<qint64> versionNumbers(const QString& version)
{
    std::vector<qint64> numbers;
    // Empty pieces vanish, so "1..2" reads as 1, 2.
    for (const QString& piece : version.split(u'.', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok, 10);
        // Qt's reading skips blanks around the digits; a version piece with one isn't a number.
        ok = ok && std::none_of(piece.begin(), piece.end(), [](QChar c) { return c.isSpace(); });
        // A bad or overflowing piece still takes its place as 0, so "2.5b.1" reads as 2, 0, 1.
        numbers.push_back(ok ? n : 0);
    }
    return numbers;
}

} // namespace

bool isOlder(const QString& a, const QString& b)
{
    const std::vector<qint64> x = versionNumbers(a), y = versionNumbers(b);
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        // Numbers, not text: "1.2" is older than "1.10", while "1.2" and "1.2.0" are equal.
        const qint64 p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
        if (p != q)
            return p < q;
    }
    return false;
}

} // namespace sorv::QXWhatsNew
