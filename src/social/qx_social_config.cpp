#include "social/qx_social_config.h"

#include "platform/base/settings.h"

#include <QUrl>

#include <mutex>

namespace sorv::QXSocial {
namespace {

std::mutex overrideMutex;
std::optional<Config> overrideConfig;

} // namespace

Config defaultConfig()
{
    Config c;
    c.publicApiBase = QStringLiteral("https://public.api.bsky.app");
    c.plcDirectoryBase = QStringLiteral("https://plc.directory/");
    c.webAppOrigin = QStringLiteral("https://bsky.app");
    // No site of our own by default: posts then carry no link to one. Our service name sits
    // under a reserved domain, so no real address is implied.
    c.serviceName = QStringLiteral("example.sorv.social");
    c.allowPlainHttp = false;
    return c;
}

Config config()
{
    {
        std::lock_guard lock(overrideMutex);
        if (overrideConfig)
            return *overrideConfig;
    }
    Config c = defaultConfig();
    const auto settings = Settings::user();
    c.publicApiBase = settings->value(kPublicApiBaseKey, c.publicApiBase).toString();
    c.plcDirectoryBase = settings->value(kPlcDirectoryBaseKey, c.plcDirectoryBase).toString();
    c.webAppOrigin = settings->value(kWebAppOriginKey, c.webAppOrigin).toString();
    c.site = settings->value(kSiteKey, c.site).toString();
    c.serviceName = settings->value(kServiceNameKey, c.serviceName).toString();
    bool isNumber = false;
    const qlonglong deadline = settings->value(kRequestDeadlineKey).toLongLong(&isNumber);
    if (isNumber && deadline > 0)
        c.requestDeadline = std::chrono::seconds(deadline);
    c.allowPlainHttp = settings->value(kAllowPlainHttpKey, false).toBool();
    return c;
}

void setConfigOverride(std::optional<Config> config)
{
    std::lock_guard lock(overrideMutex);
    overrideConfig = std::move(config);
}

QString dropCollection()
{
    return config().serviceName + QStringLiteral(".drop");
}

QString site()
{
    // Only a web origin is a site; anything else (a typo, a file: or javascript: address) is none.
    const QString configured = config().site;
    const QUrl url(configured, QUrl::StrictMode);
    const bool web = url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    return web ? configured : QString();
}

QString linkText()
{
    QString host = site();
    if (host.isEmpty())
        return {};
    for (const QString& scheme : {QStringLiteral("https://"), QStringLiteral("http://")}) {
        if (host.startsWith(scheme)) {
            host.remove(0, scheme.size());
            break;
        }
    }
    return host + QStringLiteral("/drop");
}

} // namespace sorv::QXSocial
