#pragma once

#include <QJsonObject>
#include <QString>

#include <map>

namespace sorv {

// A zone of one user's database. The default owner name stands for the signed-in user.
struct CloudZoneID {
    static inline const QString defaultOwner = QStringLiteral("__defaultOwner__");

    QString zoneName;
    QString ownerName = defaultOwner;

    bool operator==(const CloudZoneID&) const = default;
};

struct CloudRecordID {
    QString recordName;
    CloudZoneID zoneID;

    bool operator==(const CloudRecordID&) const = default;
};

// A file that travels with a record. Made from a local file before a save; after a fetch it
// names a downloaded copy in the cache, which callers copy out with `PellimarCloud::copyAsset`.
struct CloudAsset {
    QString filePath;
};

// What one record may carry either way: how many assets, and how large each may be.
struct CloudAssetLimits {
    int maxAssets = 32;
    qint64 maxAssetBytes = qint64(256) * 1024 * 1024;
};

// One record. The module knows no record types or fields of its own: callers fill them in.
struct CloudRecord {
    CloudRecordID id;
    QString recordType;
    QJsonObject fields;
    std::map<QString, CloudAsset> assets; // by field name
    // The server's version of the record as last seen: empty for a record not yet saved.
    QString changeTag;
};

} // namespace sorv
