#include "atproto_rig.h"

#include "social/qx_social_client.h"

#include <QStringList>
#include <QUrlQuery>
#include <QUuid>

namespace sorv::test {

std::optional<AtprotoRig> AtprotoRig::fromEnvironment()
{
    AtprotoRig rig{qEnvironmentVariable("SORV_ATPROTO_PDS_URL"), qEnvironmentVariable("SORV_ATPROTO_PLC_URL"),
                   qEnvironmentVariable("SORV_ATPROTO_HANDLE"), qEnvironmentVariable("SORV_ATPROTO_DID"),
                   qEnvironmentVariable("SORV_ATPROTO_APP_PASSWORD")};
    if (rig.pds.isEmpty() || rig.plc.isEmpty() || rig.handle.isEmpty() || rig.password.isEmpty())
        return std::nullopt;
    return rig;
}

QXSocial::Config AtprotoRig::config(const QString& prefix) const
{
    QXSocial::Config c = QXSocial::defaultConfig();
    c.publicApiBase = pds;
    c.plcDirectoryBase = plc + "/";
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

bool secretServiceRunning()
{
    return !qEnvironmentVariableIsEmpty("SORV_SECRET_SERVICE_PID") &&
        !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace sorv::test
