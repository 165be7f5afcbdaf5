#include "platform/http/blocking_http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace sorv {

namespace {
constexpr qint64 kReadBufferBytes = 64 * 1024;
} // namespace

QByteArray BlockingHttpReply::header(const QByteArray& name) const
{
    for (const auto& [field, value] : headers)
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

BlockingHttpReply exchangeBlocking(QNetworkRequest request, const QByteArray& method,
                                   const std::optional<QByteArray>& body, const BlockingHttpLimits& limits)
{
    // One manager per exchange: it lives on the calling thread, which runs a local event loop.
    QNetworkAccessManager manager;
    request.setTransferTimeout(int(limits.inactivityTimeout.count()));
    // A compressed body is inflated as it is read, and the limit below holds for what it inflates
    // to: the manager's own check (a ratio, past a threshold) would end a small bomb as a failure
    // below HTTP instead of as a reply too large.
    if (limits.maxReplyBytes)
        request.setDecompressedSafetyCheckThreshold(-1);
    QNetworkReply* reply =
        body ? manager.sendCustomRequest(request, method, *body) : manager.sendCustomRequest(request, method);
    BlockingHttpReply out;
    const auto cut = [&](BlockingHttpReply::Cutoff why) {
        if (out.cutoff == BlockingHttpReply::Cutoff::none) {
            out.cutoff = why;
            reply->abort();
        }
    };
    // With a limit the body is taken in as it arrives, through a small read buffer (the manager
    // reads no further ahead of it), and cut off as soon as it passes the limit, whatever the
    // pace of the progress reports.
    QByteArray received;
    if (const std::optional<qint64> max = limits.maxReplyBytes) {
        reply->setReadBufferSize(kReadBufferBytes);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, max = *max] {
            received += reply->read(max + 1 - received.size());
            if (received.size() > max)
                cut(BlockingHttpReply::Cutoff::tooLarge);
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [&, max = *max](qint64 arrived, qint64 total) {
                             // `total` is the announced length (-1 when none): refuse a long body before it arrives.
                             if (arrived > max || total > max)
                                 cut(BlockingHttpReply::Cutoff::tooLarge);
                         });
    }
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] { cut(BlockingHttpReply::Cutoff::deadline); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        if (limits.deadline)
            deadline.start(*limits.deadline);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (out.cutoff != BlockingHttpReply::Cutoff::none) {
        delete reply;
        return out;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    out.networkError = reply->error();
    // Qt numbers failures below HTTP (connection, timeout, TLS, proxy, a reply cut short) under
    // 200; anything from 200 up describes an HTTP status that did arrive.
    const bool transportFailed = out.networkError > 0 && out.networkError < 200;
    if (!transportFailed && (status.isValid() || out.networkError == QNetworkReply::NoError)) {
        out.delivered = true;
        out.http = status.isValid();
        out.status = status.toInt();
        out.body = received + reply->readAll();
        for (const auto& [field, value] : reply->rawHeaderPairs())
            out.headers.append({field, value});
    }
    delete reply;
    if (limits.maxReplyBytes && out.body.size() > *limits.maxReplyBytes) {
        out = {};
        out.cutoff = BlockingHttpReply::Cutoff::tooLarge;
    }
    return out;
}

} // namespace sorv
