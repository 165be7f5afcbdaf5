/*
 * Turns an HttpRequest into one blocking Qt exchange that prefers the network to the cache and is
 * bounded by a timeout, a deadline and a reply size.
 */
#include "social/social_transport.h"

#include <QNetworkRequest>

namespace sorv {

NetworkTransport::NetworkTransport(std::chrono::milliseconds inactivityTimeout) : inactivityTimeout_(inactivityTimeout)
{}

HttpReply NetworkTransport::send(const HttpRequest& request)
{
    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    bool carriesSecrets = request.body.has_value();
    for (const auto& [field, value] : request.headers) {
        req.setRawHeader(field, value);
        if (field.compare("Authorization", Qt::CaseInsensitive) == 0)
            carriesSecrets = true;
    }
    // Only a GET with neither body nor Authorization header follows redirects, and then not from
    // https down to http; otherwise the 3xx comes back as the reply, so a password or token isn't
    // resent elsewhere.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     carriesSecrets || request.method != "GET" ? QNetworkRequest::ManualRedirectPolicy
                                                               : QNetworkRequest::NoLessSafeRedirectPolicy);
    return exchangeBlocking(req, request.method, request.body,
                            {inactivityTimeout_, request.deadline, request.maxReplyBytes});
}

} // namespace sorv
