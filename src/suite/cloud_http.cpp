/*
 * Turns a request into one blocking exchange with the cloud server and sorts the outcome into a
 * reply. Neither the constructor nor send checks the address, so a caller has to ask
 * transportAllowed before it hands over a password. After construction the members are only read.
 */
#include "suite/cloud_http.h"

#include "platform/http/blocking_http.h"

#include <QHostAddress>
#include <QNetworkRequest>

namespace sorv {

CloudHttp::CloudHttp(QUrl server, CloudHttpLimits limits) : server_(std::move(server)), limits_(limits)
{}

bool CloudHttp::transportAllowed(const QUrl& server, bool allowPlainHttp)
{
    // An address with a user name or password in it is refused, https included.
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

CloudHttpReply CloudHttp::send(const CloudHttpRequest& request, const QByteArray& authorization,
                               std::optional<qint64> maxReplyBytes) const
{
    const qint64 bound = maxReplyBytes.value_or(limits_.maxDocumentBytes);
    QByteArray address = server_.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    // Encoding also covers slashes, so the segment "_design/plmr-access" becomes
    // "_design%2Fplmr-access" and stays one segment.
    for (const QString& segment : request.path)
        address += '/' + QUrl::toPercentEncoding(segment);
    if (!request.query.isEmpty())
        address += '?' + request.query.toString(QUrl::FullyEncoded).toUtf8();

    QNetworkRequest req(QUrl::fromEncoded(address, QUrl::StrictMode));
    // A redirect comes back as its 3xx status and is not followed, so the Authorization header
    // goes to no other host.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setRawHeader("Accept", "application/json");
    if (!authorization.isEmpty())
        req.setRawHeader("Authorization", authorization);
    if (request.body)
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    const BlockingHttpReply reply =
        exchangeBlocking(req, request.method, request.body, {limits_.inactivityTimeout, limits_.deadline, bound});
    CloudHttpReply out;
    // Delivered says nothing about success: a 404 or 500 with a whole body lands here too, and the
    // caller judges the status.
    if (reply.delivered && reply.http) {
        out.delivered = true;
        out.status = reply.status;
        out.body = reply.body;
        bool ok = false;
        // Only the number form is understood; a Retry-After given as a date leaves the wait unset.
        const double seconds = reply.header("Retry-After").trimmed().toDouble(&ok);
        if (ok)
            out.retryAfterSeconds = seconds;
    } else if (reply.cutoff == BlockingHttpReply::Cutoff::tooLarge) {
        out.tooLarge = true;
        out.failure = QStringLiteral("the answer is larger than %1 bytes").arg(bound);
    } else if (reply.cutoff == BlockingHttpReply::Cutoff::deadline) {
        out.pastDeadline = true;
        out.failure = QStringLiteral("no whole answer within %1 s").arg(limits_.deadline.count() / 1000.0);
    } else {
        out.failure = QStringLiteral("network error %1").arg(reply.networkError);
    }
    return out;
}

} // namespace sorv
