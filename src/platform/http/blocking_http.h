#pragma once

// One HTTP exchange that blocks the calling thread until it ends. Any thread: each exchange runs
// its own network manager and a local event loop on the calling thread. The caller shapes the
// request (address, headers, redirect and cache policy); the exchange adds its limits and sorts
// out what came back.

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>

#include <chrono>
#include <optional>
#include <utility>

namespace sorv {

struct BlockingHttpLimits {
    // No byte moved either way for this long ends the exchange, so a large upload on a slow line
    // is not cut off by it.
    std::chrono::milliseconds inactivityTimeout{60000};
    // The whole exchange, however steadily bytes move, is cut off after this long.
    std::optional<std::chrono::milliseconds> deadline;
    // A reply body longer than this is cut off as it arrives (or as soon as its announced length
    // passes it), so an endless body costs no more memory than the limit.
    std::optional<qint64> maxReplyBytes;
};

struct BlockingHttpReply {
    // Why an exchange that had begun was cut off by the caller's limits.
    enum class Cutoff { none, deadline, tooLarge };

    // False when the exchange failed below HTTP (no network, refused, TLS, inactivity timeout, a
    // reply cut short before its end) or was cut off.
    bool delivered = false;
    // False when what came back was not an HTTP response.
    bool http = true;
    int status = 0;
    QByteArray body;
    Cutoff cutoff = Cutoff::none;
    // The reply's header fields, as they came.
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The network manager's failure code (QNetworkReply::NetworkError); 0 when none.
    int networkError = 0;

    // The first header field of that name (any case); empty when there is none.
    QByteArray header(const QByteArray& name) const;
};

BlockingHttpReply exchangeBlocking(QNetworkRequest request, const QByteArray& method,
                                   const std::optional<QByteArray>& body, const BlockingHttpLimits& limits);

} // namespace sorv
