#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <optional>

namespace sorv {

struct CloudHttpRequest {
    QByteArray method = "GET";
    // Path segments below the server's address, each percent-encoded here.
    QStringList path;
    QUrlQuery query;
    std::optional<QByteArray> body; // sent as JSON
};

struct CloudHttpReply {
    // False when no whole HTTP answer came (refused, timed out, TLS, cut short before its end).
    bool delivered = false;
    int status = 0;
    QByteArray body;
    std::optional<double> retryAfterSeconds;
    QString failure; // why it was not delivered
    // Not delivered because the body passed its bound, or the exchange its deadline.
    bool tooLarge = false;
    bool pastDeadline = false;
};

struct CloudHttpLimits {
    // No byte moved either way for this long ends an exchange.
    std::chrono::milliseconds inactivityTimeout{60000};
    // However steadily bytes move, an exchange ends after this long.
    std::chrono::milliseconds deadline{600000};
    // A reply body (a document or any other JSON answer) longer than this is cut off as it arrives.
    qint64 maxDocumentBytes = 16 * 1024 * 1024;
};

// Blocking HTTP to the cloud server with the account's credentials. Any thread: each exchange
// runs its own network manager and event loop on the calling thread. The credentials travel in
// a header, never in the address, and are never written anywhere.
class CloudHttp {
public:
    CloudHttp(QUrl server, CloudHttpLimits limits);

    // Plain http carries the password readably: it is allowed only to this machine, or under
    // the explicit test setting.
    static bool transportAllowed(const QUrl& server, bool allowPlainHttp);

    // `maxReplyBytes`: a bound of this exchange's own on the reply body (a changes page, an
    // asset); the document bound when unset.
    CloudHttpReply send(const CloudHttpRequest& request, const QByteArray& authorization,
                        std::optional<qint64> maxReplyBytes = std::nullopt) const;

private:
    QUrl server_;
    CloudHttpLimits limits_;
};

} // namespace sorv
