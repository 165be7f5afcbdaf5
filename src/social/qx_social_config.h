#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace sorv::QXSocial {

// Where the social client talks to and what it calls itself. Read from the user defaults; the
// defaults are the real network's endpoints and our own names.
struct Config {
    // The network's public API, used only for handle resolution (an origin, no trailing "/").
    QString publicApiBase;
    // The DID PLC directory (an origin followed by "/"; a DID is appended directly).
    QString plcDirectoryBase;
    // The network's web app, for a post's page (an origin, no trailing "/").
    QString webAppOrigin;
    // The maker's web site that shows a drop (an https origin, no trailing "/"); empty when
    // there is none, and posts then link to no site.
    QString site;
    // The kit's social service name: the keychain service, and with ".drop" the drop collection.
    QString serviceName;
    // The longest any one request may take, whatever pace the server keeps (uploads get more
    // time in proportion to their size).
    std::chrono::seconds requestDeadline{120};
    // Lets requests go over plain http. Only for tests against a local server: an app password
    // must never travel in clear text.
    bool allowPlainHttp = false;
};

// User-defaults keys of the settings above.
inline constexpr const char* kPublicApiBaseKey = "sorv.social.publicApiBase";
inline constexpr const char* kPlcDirectoryBaseKey = "sorv.social.plcDirectoryBase";
inline constexpr const char* kWebAppOriginKey = "sorv.social.webAppOrigin";
inline constexpr const char* kSiteKey = "sorv.social.site";
inline constexpr const char* kServiceNameKey = "sorv.social.serviceName";
inline constexpr const char* kRequestDeadlineKey = "sorv.social.requestDeadlineSeconds";
inline constexpr const char* kAllowPlainHttpKey = "sorv.social.test.allowPlainHttp";

// The defaults, before any setting is applied.
Config defaultConfig();

// The settings in force: the override when one is set, otherwise the user defaults. Any thread.
Config config();

// Replaces the settings for this process (a command-line tool's flags, a test); nullopt returns
// to the user defaults.
void setConfigOverride(std::optional<Config> config);

// The drop collection NSID and the drop record's "$type": the service name + ".drop".
QString dropCollection();
// The maker's site origin; empty when none is set or the setting isn't a web address.
QString site();
// The link text of a feed post: the site's host name followed by "/drop"; empty without a site.
QString linkText();

} // namespace sorv::QXSocial
