#include "social/social_transport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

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
    HttpReply out;
    const auto cut = [&](HttpReply::Cutoff why) {
        if (out.cutoff == HttpReply::Cutoff::none) {
            out.cutoff = why;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        // `total` is the announced length (-1 when none): refuse a long body before it arrives.
        if (received > request.maxReplyBytes || total > request.maxReplyBytes)
            cut(HttpReply::Cutoff::tooLarge);
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] { cut(HttpReply::Cutoff::deadline); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        deadline.start(request.deadline);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (out.cutoff != HttpReply::Cutoff::none) {
        delete reply;
        return out;
    }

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
    if (out.body.size() > request.maxReplyBytes) {
        out = {};
        out.cutoff = HttpReply::Cutoff::tooLarge;
    }
    return out;
}

} // namespace sorv
