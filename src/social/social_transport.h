#pragma once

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
};

struct HttpReply {
    // False when the exchange failed below HTTP (no network, refused, TLS, inactivity timeout).
    bool delivered = false;
    // False when what came back was not an HTTP response.
    bool http = true;
    int status = 0;
    QByteArray body;
};

// How the social client reaches the network. `send` blocks the calling thread until the exchange
// ends; it may be called from any thread (the posting task runs off the main thread).
class SocialTransport {
public:
    virtual ~SocialTransport() = default;
    virtual HttpReply send(const HttpRequest& request) = 0;
};

// HTTPS through QNetworkAccessManager. The timeout is one of inactivity (no byte moved either
// way), not of the whole exchange, so a large upload on a slow line is not cut off. Redirects
// are followed only for GETs without credentials, and never from https to http; a request that
// carries a body or an Authorization header is never replayed elsewhere.
class NetworkTransport final : public SocialTransport {
public:
    explicit NetworkTransport(std::chrono::milliseconds inactivityTimeout = std::chrono::seconds(60));
    HttpReply send(const HttpRequest& request) override;

private:
    std::chrono::milliseconds inactivityTimeout_;
};

} // namespace sorv
