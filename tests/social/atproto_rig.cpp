/*
 * Turns environment variables into a rig object that live tests use to reach the local servers,
 * and drives the posting tool as a separate process. The lookups and account creation send
 * unauthenticated requests through the social client, so its configuration must already accept the
 * rig's plain HTTP addresses. For the tool to act on the same server and service name as the test,
 * the settings have to be stored before it is run.
 */
#include "atproto_rig.h"

#include "platform/base/settings.h"
#include "social/qx_social_client.h"

#include <QJsonDocument>
#include <QProcess>
#include <QUrlQuery>
#include <QUuid>

namespace sorv::test {

std::optional<AtprotoRig> AtprotoRig::fromEnvironment()
{
    // Positional: the order must match the field order of the struct, since all five are strings
    // and a swap would compile.
    AtprotoRig rig{qEnvironmentVariable("SORV_ATPROTO_PDS_URL"), qEnvironmentVariable("SORV_ATPROTO_PLC_URL"),
                   qEnvironmentVariable("SORV_ATPROTO_HANDLE"), qEnvironmentVariable("SORV_ATPROTO_DID"),
                   qEnvironmentVariable("SORV_ATPROTO_APP_PASSWORD")};
    // The DID is not required, so it can be empty in a rig that is returned.
    if (rig.pds.isEmpty() || rig.plc.isEmpty() || rig.handle.isEmpty() || rig.password.isEmpty())
        return std::nullopt;
    return rig;
}

QXSocial::Config AtprotoRig::config(const QString& prefix) const
{
    QXSocial::Config c = QXSocial::defaultConfig();
    c.publicApiBase = pds;
    c.plcDirectoryBase = plc + "/";
    // Each call makes a new name from 12 random hex digits, so a test must keep one result to stay
    // on the same collection.
    c.serviceName = prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
    c.allowPlainHttp = true;
    return c;
}

QJsonObject AtprotoRig::record(const QString& uri) const
{
    const QStringList parts = uri.mid(QStringLiteral("at://").size()).split('/');
    QUrlQuery q;
    q.addQueryItem("repo", parts.value(0));
    q.addQueryItem("collection", parts.value(1));
    q.addQueryItem("rkey", parts.value(2));
    return QXSocial::request(pds + "/xrpc/com.atproto.repo.getRecord?" + q.toString(QUrl::FullyEncoded), "GET",
                             std::nullopt, {});
}

QJsonArray AtprotoRig::records(const QString& repo, const QString& collection) const
{
    QUrlQuery q;
    q.addQueryItem("repo", repo);
    q.addQueryItem("collection", collection);
    return QXSocial::request(pds + "/xrpc/com.atproto.repo.listRecords?" + q.toString(QUrl::FullyEncoded), "GET",
                             std::nullopt, {})
        .value("records")
        .toArray();
}

AtprotoAccount AtprotoRig::createAccount(const QString& prefix) const
{
    AtprotoAccount account;
    account.handle = prefix + QUuid::createUuid().toString(QUuid::Id128).left(8) + ".test";
    account.password = "pw-" + QUuid::createUuid().toString(QUuid::Id128);
    const QJsonObject created = QXSocial::request(
        pds + "/xrpc/com.atproto.server.createAccount", "POST",
        QJsonDocument(QJsonObject{
                          {"handle", account.handle}, {"email", account.handle + "@sorv.test"}, {"password", account.password}})
            .toJson(QJsonDocument::Compact),
        {{"Content-Type", "application/json"}});
    account.did = created.value("did").toString();
    return account;
}

void storeSocialConfig(const QXSocial::Config& c)
{
    auto settings = Settings::user();
    settings->setValue(QXSocial::kPublicApiBaseKey, c.publicApiBase);
    settings->setValue(QXSocial::kPlcDirectoryBaseKey, c.plcDirectoryBase);
    settings->setValue(QXSocial::kServiceNameKey, c.serviceName);
    settings->setValue(QXSocial::kAllowPlainHttpKey, c.allowPlainHttp);
    // Flushes to storage now, because the tool reads the settings from another process.
    settings->sync();
}

int runPostTool(const QString& tool, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(tool, arguments);
    process.write(input);
    // Ends standard input once the buffered bytes are written, so a tool reading to the end does
    // not wait forever.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        return -1;
    // A crash also gives -1, as its exit code means nothing.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool secretServiceRunning()
{
    return !qEnvironmentVariableIsEmpty("SORV_SECRET_SERVICE_PID") &&
        !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace sorv::test
