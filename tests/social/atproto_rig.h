#pragma once

// What the live rigs started by scripts/rigs say in the environment: the local AT Protocol server
// (30-atproto.sh) and the private Secret Service (20-secret-service.sh). Live tests skip with
// the reason when their rig is not running.

#include "social/qx_social_config.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace sorv::test {

inline constexpr const char* kNoAtprotoRig =
    "no AT Protocol server: run scripts/rigs/30-atproto.sh (scripts/test starts it)";
inline constexpr const char* kNoSecretServiceRig =
    "no Secret Service: run scripts/rigs/20-secret-service.sh (scripts/test starts it)";

struct AtprotoRig {
    QString pds;      // the personal data server's base URL
    QString plc;      // the PLC directory's base URL
    QString handle;   // the rig's account
    QString did;
    QString password; // the account's app password

    // The rig's server, or nothing when it is not running.
    static std::optional<AtprotoRig> fromEnvironment();

    // The client's settings for this server (plain HTTP on 127.0.0.1 allowed), under a service
    // name of this test only: tests run in parallel and sign in and out of the same account,
    // which would otherwise share one keychain item and one record collection.
    QXSocial::Config config(const QString& prefix = QStringLiteral("test.sorv.social.r")) const;

    // The record at an "at://" URI as the server returns it (its "value" holds the record).
    QJsonObject record(const QString& uri) const;
};

// Whether the rig's Secret Service (a private D-Bus with a keyring daemon) is running.
bool secretServiceRunning();

} // namespace sorv::test
