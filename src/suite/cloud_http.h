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
};

// Blocking HTTP to the cloud server with the account's credentials. Any thread: each exchange
// runs its own network manager and event loop on the calling thread. The credentials travel in
// a header, never in the address, and are never written anywhere.
class CloudHttp {
public:
    CloudHttp(QUrl server, std::chrono::milliseconds inactivityTimeout);

    // Plain http carries the password readably: it is allowed only to this machine, or under
    // the explicit test setting.
    static bool transportAllowed(const QUrl& server, bool allowPlainHttp);

    CloudHttpReply send(const CloudHttpRequest& request, const QByteArray& authorization) const;

private:
    QUrl server_;
    std::chrono::milliseconds inactivityTimeout_;
};

} // namespace sorv
