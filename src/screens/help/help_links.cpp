#include "screens/help/help_links.h"

#include <QSettings>

namespace sorv {

namespace {

QUrl webAddress(const QSettings& settings, const char* key, const QUrl& fallback)
{
    const QUrl url(settings.value(QLatin1String(key)).toString(), QUrl::StrictMode);
    const bool web = url.isValid() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) && !url.host().isEmpty();
    return web ? url : fallback;
}

} // namespace

HelpLinks HelpLinks::placeholders()
{
    return {QUrl(QStringLiteral("https://example.org/sorv/community")),
            QUrl(QStringLiteral("https://example.org/sorv/feed")),
            QUrl(QStringLiteral("https://example.org/sorv/hashtag/pellimar")),
            QUrl(QStringLiteral("https://example.org/sorv/mac"))};
}

HelpLinks HelpLinks::fromSettings(const QSettings& settings)
{
    const HelpLinks p = placeholders();
    return {webAddress(settings, kCommunityKey, p.community), webAddress(settings, kFeedKey, p.feed),
            webAddress(settings, kHashtagKey, p.hashtag), webAddress(settings, kMacBuildKey, p.macBuild)};
}

} // namespace sorv
