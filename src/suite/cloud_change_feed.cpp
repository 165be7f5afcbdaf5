/*
 * Fetches a zone's changes page by page, continuing from a token kept in settings. The public
 * fetch allows one full restart; the inner function loads the token, collects records and
 * deletions from the backend and stores the new token after each page. Because the token has moved
 * on by the time fetch returns, the caller must use what it receives: the next fetch continues
 * after it. Settings are opened through the factory for each load and save.
 */
#include "suite/cloud_change_feed.h"

#include <utility>

namespace sorv {

CloudChangeFeed::CloudChangeFeed(std::shared_ptr<CloudBackend> backend,
                                 std::function<std::unique_ptr<QSettings>()> settings,
                                 std::function<void(const QString& text)> print)
    : backend_(std::move(backend)), settings_(std::move(settings)), print_(std::move(print))
{}

QString CloudChangeFeed::tokenKey(CloudZone zone)
{
    return QStringLiteral("plmr.cloud.token.") + zoneRawValue(zone);
}

std::optional<QByteArray> CloudChangeFeed::loadToken(CloudZone zone) const
{
    const QVariant value = settings_()->value(tokenKey(zone));
    // Anything but the bytes a save wrote counts as no token: the fetch starts over.
    if (value.typeId() != QMetaType::QByteArray || value.toByteArray().isEmpty())
        return std::nullopt;
    return value.toByteArray();
}

void CloudChangeFeed::saveToken(const std::optional<QByteArray>& token, CloudZone zone) const
{
    // An empty token removes the key, which matches loadToken, where empty means none. The sync
    // writes the change out before the fetch goes on.
    const std::unique_ptr<QSettings> settings = settings_();
    if (token && !token->isEmpty())
        settings->setValue(tokenKey(zone), *token);
    else
        settings->remove(tokenKey(zone));
    settings->sync();
}

bool CloudChangeFeed::isChangeTokenExpired(const CloudError& error)
{
    return error.code == CloudErrorCode::changeTokenExpired;
}

CloudResult<CloudChangeFeed::Changes> CloudChangeFeed::fetch(CloudZone zone, const CloudZoneID& zoneID,
                                                             CloudDatabase database) const
{
    return fetchFromStoredToken(zone, zoneID, database, true);
}

CloudResult<CloudChangeFeed::Changes> CloudChangeFeed::fetchFromStoredToken(CloudZone zone, const CloudZoneID& zoneID,
                                                                            CloudDatabase database,
                                                                            bool mayResync) const
{
    Changes out;
    std::optional<QByteArray> token = loadToken(zone);
    // The page limit bounds a single fetch. Reaching it is no error: the pages gathered are
    // returned, and the next fetch continues from the stored token.
    for (int page = 0; page < maxChangePages; ++page) {
        const CloudResult<CloudZoneChanges> result = backend_->zoneChanges(database, zoneID, token);
        if (!result.ok()) {
            const CloudError& error = result.error();
            // Restarts only if a token was actually sent and no restart has happened yet, so a
            // server that keeps reporting expiry ends in an error and not in endless recursion.
            // Pages gathered so far are discarded, since the restart reads the zone from its
            // beginning.
            if (isChangeTokenExpired(error) && token && mayResync) {
                print_(QStringLiteral("change token expired for %1 — full resync").arg(zoneRawValue(zone)));
                saveToken(std::nullopt, zone);
                return fetchFromStoredToken(zone, zoneID, database, false);
            }
            print_(QStringLiteral("fetch failed for %1 — %2").arg(zoneRawValue(zone), error.localizedDescription()));
            if (page == 0)
                return error;
            // Earlier pages moved the stored token past their changes: they are returned.
            return out;
        }
        const CloudZoneChanges& changes = result.value();
        // An item that carries an error is printed and left out; it does not fail the page.
        for (const CloudRecordResult& item : changes.changes) {
            if (item.record)
                out.records.push_back(*item.record);
            else if (item.error)
                print_(QStringLiteral("change of %1 skipped — %2").arg(item.id.recordName, item.error->description));
        }
        out.deletions.insert(out.deletions.end(), changes.deletions.begin(), changes.deletions.end());
        saveToken(changes.token, zone);
        // A server that says more is coming but does not move on would keep us here forever.
        if (!changes.moreComing || (token && changes.token == *token))
            break;
        // Each page is asked for after the one before: if the request after token A returned B
        // with more coming, the next request asks after B.
        token = changes.token;
    }
    return out;
}

} // namespace sorv
