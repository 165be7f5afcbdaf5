#include "suite/cloud_http.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace sorv {

CloudHttp::CloudHttp(QUrl server, std::chrono::milliseconds inactivityTimeout)
    : server_(std::move(server)), inactivityTimeout_(inactivityTimeout)
{}

bool CloudHttp::transportAllowed(const QUrl& server, bool allowPlainHttp)
{
    if (!server.isValid() || server.host().isEmpty() || !server.userInfo().isEmpty())
        return false;
    if (server.scheme() == QLatin1String("https"))
        return true;
    if (server.scheme() != QLatin1String("http"))
        return false;
    if (allowPlainHttp)
        return true;
    const QHostAddress address(server.host());
    return server.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

CloudHttpReply CloudHttp::send(const CloudHttpRequest& request, const QByteArray& authorization) const
{
    QByteArray address = server_.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    for (const QString& segment : request.path)
        address += '/' + QUrl::toPercentEncoding(segment);
    if (!request.query.isEmpty())
        address += '?' + request.query.toString(QUrl::FullyEncoded).toUtf8();

    QNetworkAccessManager manager;
    QNetworkRequest req(QUrl::fromEncoded(address, QUrl::StrictMode));
    req.setTransferTimeout(int(inactivityTimeout_.count()));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setRawHeader("Accept", "application/json");
    if (!authorization.isEmpty())
        req.setRawHeader("Authorization", authorization);
    if (request.body)
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    QNetworkReply* reply = request.body ? manager.sendCustomRequest(req, request.method, *request.body)
                                        : manager.sendCustomRequest(req, request.method);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    CloudHttpReply out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        out.delivered = true;
        out.status = status.toInt();
        out.body = reply->readAll();
        bool ok = false;
        const double seconds = reply->rawHeader("Retry-After").trimmed().toDouble(&ok);
        if (ok)
            out.retryAfterSeconds = seconds;
    } else {
        out.failure = QStringLiteral("network error %1").arg(int(reply->error()));
    }
    delete reply;
    return out;
}

} // namespace sorv
