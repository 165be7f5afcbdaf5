// Zone changes with stored change tokens, file assets and shares.
#include "suite/pellimar_cloud.h"

#include "suite/cloud_share.h"

#include <QFile>
#include <QFileInfo>

namespace sorv {

// loadToken and saveToken both build the key here, so a changed prefix or raw zone value leaves
// stored tokens unfound and the next fetch starts with no token.
QString PellimarCloud::tokenKey(Zone zone)
{
    return QStringLiteral("plmr.cloud.token.") + zoneRawValue(zone);
}

std::optional<QByteArray> PellimarCloud::loadToken(Zone zone) const
{
    const QVariant value = services_.settings()->value(tokenKey(zone));
    // Anything but the bytes a save wrote counts as no token: the fetch starts over.
    if (value.typeId() != QMetaType::QByteArray || value.toByteArray().isEmpty())
        return std::nullopt;
    return value.toByteArray();
}

void PellimarCloud::saveToken(const std::optional<QByteArray>& token, Zone zone)
{
    // One settings object takes the change and the sync, because services_.settings() hands back
    // an object owned by this call; the sync pushes the change out before it is destroyed.
    const std::unique_ptr<QSettings> settings = services_.settings();
    // An absent or empty token removes the key, which loadToken then reports as no token.
    if (token && !token->isEmpty())
        settings->setValue(tokenKey(zone), *token);
    else
        settings->remove(tokenKey(zone));
    settings->sync();
}

bool PellimarCloud::isChangeTokenExpired(const CloudError& error)
{
    return error.code == CloudErrorCode::changeTokenExpired;
}

// Passes `true` so that an expired token may restart the fetch once.
PellimarCloud::Changes PellimarCloud::fetchChanges(Zone zone, CloudDatabase database)
{
    if (!ensureAvailable())
        return {};
    return fetchFromStoredToken(zone, database, true);
}

// Reads the zone page by page, sending each page's token with the next request. With T1 stored,
// the first request sends T1; if it answers T2 with more coming, T2 is stored and sent next. The
// loop ends when nothing more is coming, the token stands still, or maxChangePages is reached; in
// that last case the stored token lets a later fetch carry on from there.
PellimarCloud::Changes PellimarCloud::fetchFromStoredToken(Zone zone, CloudDatabase database, bool mayResync)
{
    Changes out;
    std::optional<QByteArray> token = loadToken(zone);
    for (int page = 0; page < maxChangePages; ++page) {
        const CloudResult<CloudZoneChanges> result = services_.backend->zoneChanges(database, zoneID(zone), token);
        if (!result.ok()) {
            const CloudError& error = result.error();
            // A restart needs a token that was really sent and a resync not yet used. The second
            // run gets `false`, so another expiry is handled as an ordinary failure and the
            // recursion is at most one level deep. What `out` held is dropped, as the new run
            // begins with no token.
            if (isChangeTokenExpired(error) && token && mayResync) {
                print(QStringLiteral("change token expired for %1 — full resync").arg(zoneRawValue(zone)));
                saveToken(std::nullopt, zone);
                return fetchFromStoredToken(zone, database, false);
            }
            print(QStringLiteral("fetch failed for %1 — %2").arg(zoneRawValue(zone), error.localizedDescription()));
            // Earlier pages moved the stored token past their changes: they are returned.
            return out;
        }
        const CloudZoneChanges& changes = result.value();
        for (const CloudRecordResult& item : changes.changes) {
            if (item.record)
                out.records.push_back(*item.record);
            else if (item.error)
                print(QStringLiteral("change of %1 skipped — %2").arg(item.id.recordName, item.error->description));
        }
        out.deletions.insert(out.deletions.end(), changes.deletions.begin(), changes.deletions.end());
        // Stored before the caller sees the page, so the caller must apply whatever is returned:
        // the next fetch begins after it.
        saveToken(changes.token, zone);
        // A server that says more is coming but does not move on would keep us here forever.
        if (!changes.moreComing || (token && changes.token == *token))
            break;
        token = changes.token;
    }
    return out;
}

CloudAsset PellimarCloud::makeAsset(const QString& filePath)
{
    // An absolute path keeps pointing at the same file if the working directory changes later.
    return {QFileInfo(filePath).absoluteFilePath()};
}

std::optional<QString> PellimarCloud::copyAsset(const std::optional<CloudAsset>& asset, const QString& destination)
{
    if (!asset || asset->filePath.isEmpty())
        return std::nullopt;
    // QFile::copy refuses to overwrite, so an existing destination has to go first; it stays gone
    // when the copy then fails.
    QFile::remove(destination);
    QFile source(asset->filePath);
    if (!source.copy(destination)) {
        print(QStringLiteral("asset copy failed — ") + source.errorString());
        return std::nullopt;
    }
    return destination;
}

// Sends all records in one request and returns the share as the server saved it. `records` must
// not be empty and must end with the share, since records.back() identifies it. For {record,
// share}, an error on either one gives nothing.
std::optional<CloudRecord> PellimarCloud::saveShare(const std::vector<CloudRecord>& records, const QString& failureText)
{
    const CloudResult<CloudModifyResults> result = services_.backend->modifyRecords(
        CloudDatabase::privateDB, records, {}, CloudSavePolicy::ifServerRecordUnchanged, true);
    if (!result.ok()) {
        print(failureText + result.error().localizedDescription());
        return std::nullopt;
    }
    // The share is the last record; it counts only when every record was saved.
    std::optional<CloudRecord> share;
    for (const CloudRecordResult& item : result.value().saves) {
        if (item.error) {
            print(failureText + item.error->description);
            return std::nullopt;
        }
        // Matched by identifier, so the order in which the server lists the saves does not matter.
        if (item.record && item.id == records.back().id)
            share = item.record;
    }
    if (!share)
        print(failureText + QStringLiteral("the server did not report the share as saved"));
    return share;
}

std::optional<CloudRecord> PellimarCloud::shareZone(Zone zone, const QString& title)
{
    if (!ensureAvailable())
        return std::nullopt;
    // The share is for the zone itself, so the zone is created first if this instance has not done
    // so yet.
    bootstrapZones({zone});
    return saveShare({CloudShare::zoneShare(zoneID(zone), title)}, QStringLiteral("zone share failed — "));
}

std::optional<CloudRecord> PellimarCloud::shareRecord(const CloudRecord& record, const QString& title)
{
    if (!ensureAvailable())
        return std::nullopt;
    // The record travels in the same request as its share, and the share comes last as saveShare
    // expects.
    return saveShare({record, CloudShare::recordShare(record, title)}, QStringLiteral("record share failed — "));
}

} // namespace sorv
