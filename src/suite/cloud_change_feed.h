#pragma once

// A zone's changes since the last fetch: the records changed and deleted since the change token
// kept for the zone, following every page the server has, with the new token kept in its place.
// One token per zone, in the user defaults under "plmr.cloud.token." and the zone's raw value; a
// zone without one is fetched from the beginning, and an expired one means a full resync.
//
// Threads: it blocks on the server; call it from a worker thread, never the main thread. Calls
// may run on several threads at once: it keeps no state of its own, and each call reads and
// writes the tokens through a settings object of its own.

#include "suite/cloud_backend.h"
#include "suite/cloud_zone.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorv {

class CloudChangeFeed {
public:
    struct Changes {
        std::vector<CloudRecord> records;
        std::vector<CloudRecordID> deletions;
    };
    // The most change pages followed in one fetch while the server says more are coming.
    static constexpr int maxChangePages = 10000;

    // Every service is required; `print` takes a line without the module's prefix.
    CloudChangeFeed(std::shared_ptr<CloudBackend> backend, std::function<std::unique_ptr<QSettings>()> settings,
                    std::function<void(const QString& text)> print);

    static QString tokenKey(CloudZone zone);
    std::optional<QByteArray> loadToken(CloudZone zone) const;
    void saveToken(const std::optional<QByteArray>& token, CloudZone zone) const;
    static bool isChangeTokenExpired(const CloudError& error);

    // The zone's changes since its stored token; `zoneID` names the zone on the server. The error
    // when the first page could not be fetched (the stored token stays). A failure after some
    // pages returns those pages, since the stored token has moved past them: the next fetch
    // continues from there.
    CloudResult<Changes> fetch(CloudZone zone, const CloudZoneID& zoneID, CloudDatabase database) const;

private:
    CloudResult<Changes> fetchFromStoredToken(CloudZone zone, const CloudZoneID& zoneID, CloudDatabase database,
                                              bool mayResync) const;

    std::shared_ptr<CloudBackend> backend_;
    std::function<std::unique_ptr<QSettings>()> settings_;
    std::function<void(const QString& text)> print_;
};

} // namespace sorv
