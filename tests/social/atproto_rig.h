#pragma once

// What the live rigs started by scripts/rigs say in the environment: the local AT Protocol server
// (30-atproto.sh) and the private Secret Service (20-secret-service.sh). Live tests skip with
// the reason when their rig is not running.

#include "social/qx_social_config.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace sorv::test {

inline constexpr const char* kNoAtprotoRig =
    "no AT Protocol server: run scripts/rigs/30-atproto.sh (scripts/test starts it)";
inline constexpr const char* kNoSecretServiceRig =
    "no Secret Service: run scripts/rigs/20-secret-service.sh (scripts/test starts it)";

// An account made on the rig's server for one test.
struct AtprotoAccount {
    QString handle;
    QString did;
    QString password;
};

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
    // The records of one collection of the repository `repo` (a DID), newest first.
    QJsonArray records(const QString& repo, const QString& collection) const;

    // A new account on the server, its handle starting with `prefix` (an empty DID when the
    // server refused it).
    AtprotoAccount createAccount(const QString& prefix) const;
};

// Writes the client's settings where the app and the sorv-post tool both read them.
void storeSocialConfig(const QXSocial::Config& c);

// Runs the sorv-post tool at `tool`, as a user in a terminal would, on this process's settings and
// keyring; `input` is its standard input (a password). Its exit status, -1 when it never finished.
int runPostTool(const QString& tool, const QStringList& arguments, const QByteArray& input = {});

// Whether the rig's Secret Service (a private D-Bus with a keyring daemon) is running.
bool secretServiceRunning();

} // namespace sorv::test
