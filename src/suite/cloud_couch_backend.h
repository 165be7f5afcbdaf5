#pragma once

#include "suite/cloud_backend.h"
#include "suite/cloud_http.h"
#include "suite/cloud_share.h"

#include <QJsonObject>
#include <QMutex>
#include <QUrl>

#include <chrono>

namespace sorv {

// Where the family's cloud lives and who the user is there.
struct CloudServerConfig {
    QUrl server; // the CouchDB-protocol server's address
    QString account; // the user's name on it
    QString keychainService = QStringLiteral("org.sorv.cloud"); // the password's keychain item: (service, account)
    bool allowPlainHttp = false; // plain http to other hosts than this one; tests only
    QString assetCache; // where fetched assets are written
    int changesPageSize = 500;
    // Each exchange's inactivity timeout and deadline, and its bound on a document (any JSON
    // answer but a changes page).
    CloudHttpLimits exchange;
    qint64 maxChangesPageBytes = qint64(64) * 1024 * 1024;
    // A record's assets, both ways: a record with more, or an asset larger, fails alone.
    CloudAssetLimits assets;

    // From the user defaults (keys below); the asset cache under the user's cache folder.
    static CloudServerConfig fromUserDefaults();
};

inline constexpr const char* kCloudServerKey = "sorv.cloud.server";
inline constexpr const char* kCloudAccountKey = "sorv.cloud.account";
inline constexpr const char* kCloudAllowPlainHttpKey = "sorv.cloud.test.allowPlainHttp";

// The cloud database over the CouchDB replication protocol: a database per zone and owner,
// records as documents written with `_bulk_docs`, assets as attachments, `_changes` sequences
// as change tokens, and shares as the database's `_security` members plus a validation function
// that lets only the owner and writing participants write. Any thread.
class CouchCloudBackend final : public CloudBackend {
public:
    explicit CouchCloudBackend(CloudServerConfig config);

    CloudResult<CloudAccountStatus> accountStatus() override;
    // A request refused for its credentials (a password changed or removed elsewhere) is an
    // account change.
    void observeAccountChanges(std::function<void()> handler) override;
    std::optional<CloudError> saveZones(const std::vector<CloudZoneID>& zones) override;
    CloudResult<CloudModifyResults> modifyRecords(CloudDatabase database, const std::vector<CloudRecord>& save,
                                                  const std::vector<CloudRecordID>& remove, CloudSavePolicy policy,
                                                  bool atomic) override;
    CloudResult<CloudZoneChanges> zoneChanges(CloudDatabase database, const CloudZoneID& zone,
                                              const std::optional<QByteArray>& token) override;

private:
    struct Group;

    std::optional<CloudError> checkTransport() const;
    // The Authorization header from the keychain; empty without a stored password.
    QByteArray authorization(bool reload);
    CloudHttpReply send(const CloudHttpRequest& request, std::optional<qint64> maxReplyBytes = std::nullopt);
    QString ownerOf(const CloudZoneID& zone) const;
    std::optional<CloudError> databaseFor(CloudDatabase database, const CloudZoneID& zone, QString& name) const;
    std::optional<CloudError> applyAccess(const QString& database, const QString& owner,
                                          const std::vector<CloudShare::Participant>& participants);
    std::optional<CloudError> modifyGroup(const Group& group, const std::vector<CloudRecord>& save,
                                          const std::vector<CloudRecordID>& remove, CloudSavePolicy policy, bool atomic,
                                          CloudModifyResults& out);
    std::optional<CloudError> fetchAsset(const QString& database, const QJsonObject& document,
                                         const QString& attachment, CloudAsset& asset);

    CloudServerConfig config_;
    CloudHttp http_;
    QMutex mutex_;
    QByteArray authorization_;
    std::vector<std::function<void()>> accountObservers_;
};

} // namespace sorv
