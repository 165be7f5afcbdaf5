#pragma once

#include "platform/http/blocking_http.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace sorv {

// One HTTP exchange of the social client.
struct HttpRequest {
    QUrl url;
    QByteArray method;
    std::optional<QByteArray> body;
    QList<std::pair<QByteArray, QByteArray>> headers; // set in this order
    // The whole exchange, however steadily bytes move, is cut off after this long.
    std::chrono::milliseconds deadline = std::chrono::seconds(120);
    // A reply body longer than this is cut off (the exchange is not delivered).
    qint64 maxReplyBytes = 4 * 1024 * 1024;
};

// What came back: a body past the request's limit, or an exchange past its deadline, is cut off
// and not delivered.
using HttpReply = BlockingHttpReply;

// How the social client reaches the network. `send` blocks the calling thread until the exchange
// ends; it may be called from any thread (the posting task runs off the main thread).
class SocialTransport {
public:
    virtual ~SocialTransport() = default;
    virtual HttpReply send(const HttpRequest& request) = 0;
};

// HTTPS through QNetworkAccessManager. The timeout is one of inactivity (no byte moved either
// way), so a large upload on a slow line is not cut off by it; the request's own deadline bounds
// the whole exchange, so a server that drips a byte now and then can't hold it open. A reply
// body past the request's limit is cut off as it arrives, so an endless body costs no more
// memory than the limit. Redirects are followed only for GETs without credentials, and never
// from https to http; a request that carries a body or an Authorization header is never
// replayed elsewhere.
class NetworkTransport final : public SocialTransport {
public:
    explicit NetworkTransport(std::chrono::milliseconds inactivityTimeout = std::chrono::seconds(60));
    HttpReply send(const HttpRequest& request) override;

private:
    std::chrono::milliseconds inactivityTimeout_;
};

} // namespace sorv
