#include "social/social_transport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace sorv {

NetworkTransport::NetworkTransport(std::chrono::milliseconds inactivityTimeout) : inactivityTimeout_(inactivityTimeout)
{}

HttpReply NetworkTransport::send(const HttpRequest& request)
{
    // One manager per exchange: it lives on the calling thread, which runs a local event loop.
    QNetworkAccessManager manager;
    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    req.setTransferTimeout(int(inactivityTimeout_.count()));
    bool carriesSecrets = request.body.has_value();
    for (const auto& [field, value] : request.headers) {
        req.setRawHeader(field, value);
        if (field.compare("Authorization", Qt::CaseInsensitive) == 0)
            carriesSecrets = true;
    }
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     carriesSecrets || request.method != "GET" ? QNetworkRequest::ManualRedirectPolicy
                                                               : QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkReply* reply = request.body ? manager.sendCustomRequest(req, request.method, *request.body)
                                        : manager.sendCustomRequest(req, request.method);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    HttpReply out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int error = reply->error();
    // Qt numbers failures below HTTP (connection, timeout, TLS, proxy) under 200; anything from
    // 200 up describes an HTTP status that did arrive.
    const bool transportFailed = error > 0 && error < 200;
    if (!transportFailed && status.isValid()) {
        out.delivered = true;
        out.status = status.toInt();
        out.body = reply->readAll();
    } else if (!transportFailed && error == QNetworkReply::NoError) {
        out.delivered = true;
        out.http = false;
        out.body = reply->readAll();
    }
    delete reply;
    return out;
}

} // namespace sorv
