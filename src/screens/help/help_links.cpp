/*
 * Builds the help pages' addresses from the settings, passing each through one check that turns an
 * unusable value into an empty QUrl.
 */
#include "screens/help/help_links.h"

#include <QSettings>

namespace sorv {

namespace {

QUrl webAddress(const QSettings& settings, const char* key)
{
    const QUrl url(settings.value(QLatin1String(key)).toString(), QUrl::StrictMode);
    // "feed/drops" parses as a relative URL with no scheme, so it is dropped.
    const bool web = url.isValid() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) && !url.host().isEmpty();
    return web ? url : QUrl();
}

} // namespace

HelpLinks HelpLinks::fromSettings(const QSettings& settings)
{
    return {webAddress(settings, kCommunityKey), webAddress(settings, kFeedKey), webAddress(settings, kHashtagKey),
            webAddress(settings, kReleasePageKey), settings.fileName()};
}

} // namespace sorv
