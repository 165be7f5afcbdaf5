#pragma once

#include "suite/cloud_backend.h"
#include "suite/cloud_change_feed.h"
#include "suite/cloud_zone.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorv {

// The family's records in the cloud: the zones of the user's private database, batched saves
// and deletes with retries for rate limits and missing zones, zone changes since a stored change
// token (CloudChangeFeed), file assets and shares. The module knows no record types of its own:
// callers build the records. It never throws. A failure prints one "plmr-cloud: " line and comes
// back as a `CloudResult` error (or, for a record of a save or delete, as that record's error), so
// a caller tells "nothing new" from "the server refused". Without an available account nothing is
// sent and every operation that talks to the server returns why.
//
// Every operation that talks to the server blocks until it is done: call it from a worker
// thread, never from the main thread. Operations may run on several threads at once; the
// account flag and the set of created zones are guarded, and zone creation is serialised.
class PellimarCloud {
public:
    using Zone = CloudZone;

    // What the module reaches outside itself.
    struct Services {
        std::shared_ptr<CloudBackend> backend;
        // Receives each diagnostic line, "plmr-cloud: " included. Default: standard output.
        std::function<void(const QString& line)> print;
        // Blocks the calling thread for a retry delay. Default: sleeps.
        std::function<void(double seconds)> wait;
        // The user defaults that keep the change tokens. Default: `Settings::user()`.
        std::function<std::unique_ptr<QSettings>()> settings;
    };

    using Changes = CloudChangeFeed::Changes;

    // The family's container: the server and account come from the user defaults, the password
    // from the keychain.
    static const QString containerID;
    // The most records or identifiers sent in one request.
    static constexpr int batchSize = 400;
    // Retries of one batch (rate limits, missing zones) before it is given up.
    static constexpr int maxRetries = 5;
    // Change pages followed in one fetch while the server says more are coming.
    static constexpr int maxChangePages = CloudChangeFeed::maxChangePages;

    // Missing services take their defaults; `backend` is required.
    explicit PellimarCloud(Services services);
    // Waits for an account check that an account change started.
    ~PellimarCloud();
    PellimarCloud(const PellimarCloud&) = delete;
    PellimarCloud& operator=(const PellimarCloud&) = delete;

    bool isAvailable() const;
    QSet<QString> bootstrapped() const;

    static CloudZoneID zoneID(Zone zone);

    // Asks the server for the account's status; true when it is available.
    bool refreshAccount();
    // From now on every account change checks the account again, on a pool thread, while this
    // instance lives. Each call adds one more observer.
    void observeAccount();
    // Creates the zones not created yet; the error when they could not be.
    std::optional<CloudError> bootstrapZones(const std::vector<Zone>& zones);
    // One outcome per record, in the order given: the record as the server saved it, or the error
    // that kept it from being saved (a batch refused whole gives each of its records that error).
    CloudResult<std::vector<CloudRecordResult>> save(const std::vector<CloudRecord>& records,
                                                     CloudDatabase database = CloudDatabase::privateDB);
    // One outcome per identifier, in the order given; a record the server no longer has counts
    // as deleted.
    CloudResult<std::vector<CloudDeleteResult>> deleteRecords(const std::vector<CloudRecordID>& ids,
                                                              CloudDatabase database = CloudDatabase::privateDB);

    // The wait before retrying after `error`, or nothing when a retry is not worth it. A
    // retry-after value that is negative or not a number is not taken.
    static std::optional<double> retryDelay(const CloudError& error);
    static bool isZoneMissing(const CloudError& error);

    // Change tokens, one per zone in the user defaults.
    static QString tokenKey(Zone zone);
    std::optional<QByteArray> loadToken(Zone zone) const;
    void saveToken(const std::optional<QByteArray>& token, Zone zone);
    static bool isChangeTokenExpired(const CloudError& error);

    // The zone's changes since its stored token, following every page the server has (see
    // CloudChangeFeed::fetch); empty lists when nothing changed.
    CloudResult<Changes> fetchChanges(Zone zone, CloudDatabase database = CloudDatabase::privateDB);

    static CloudAsset makeAsset(const QString& filePath);
    // Copies the asset's file over `destination`; the destination, or nothing on failure.
    std::optional<QString> copyAsset(const std::optional<CloudAsset>& asset, const QString& destination);

    // The saved share. Participants are added to the returned share
    // (`CloudShare::addParticipant`) and take effect when it is saved again.
    CloudResult<CloudRecord> shareZone(Zone zone, const QString& title);
    CloudResult<CloudRecord> shareRecord(const CloudRecord& record, const QString& title);

private:
    // Why the account is not available (printed), or nothing when it is.
    std::optional<CloudError> checkAccount();
    std::optional<CloudError> ensureAvailable();
    void print(const QString& text) const;
    // Saved records and failures by record, keyed as recordKey() in the source file.
    using SaveOutcomes = QHash<QString, CloudRecordResult>;
    void saveBatch(std::vector<CloudRecord> pending, CloudDatabase database, SaveOutcomes& outcomes);
    // Forgets every created zone and creates the named zones of ours again; false when none is.
    bool recreateZones(const std::vector<CloudZoneID>& zones);
    CloudResult<CloudRecord> saveShare(const std::vector<CloudRecord>& records, const QString& failureText);

    // What an account-change task reaches: this instance until it is destroyed.
    struct Liveness {
        QMutex mutex;
        PellimarCloud* cloud = nullptr;
    };

    Services services_;
    const CloudChangeFeed changeFeed_;
    std::shared_ptr<Liveness> liveness_ = std::make_shared<Liveness>();
    mutable QMutex stateMutex_;
    bool isAvailable_ = false;
    QSet<QString> bootstrapped_;
    QMutex bootstrapMutex_;
};

} // namespace sorv
