/*
 * Answers the social client's requests from memory and swaps the process-wide transport, keychain,
 * configuration and cached session for the length of a test. A transport from FakeServer::make()
 * logs each request and passes it to the server, which asks `fault` first and then routes by path
 * or host. Successful logins and record calls leave their mark in the server's counters and lists,
 * where a test can read them. SocialTestScope resets the shared state to its defaults rather than
 * to earlier values, so scopes must not be nested.
 */
#include "social_fakes.h"

namespace sorv::test {

QStringList FakeTransport::calls() const
{
    QStringList out;
    for (const HttpRequest& r : requests()) {
        const QString path = r.url.path();
        // The prefix "/xrpc/" is six characters long, so mid(6) leaves the bare method name.
        out.append(path.startsWith(QLatin1String("/xrpc/")) ? path.mid(6) : path);
    }
    return out;
}

HttpReply jsonReply(int status, const QJsonObject& body)
{
    return rawReply(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

HttpReply rawReply(int status, const QByteArray& body)
{
    HttpReply r;
    r.delivered = true;
    r.status = status;
    r.body = body;
    return r;
}

HttpReply transportFailure()
{
    // Only rawReply marks a reply as delivered; this one keeps the defaults.
    return HttpReply{};
}

QJsonObject bodyOf(const HttpRequest& request)
{
    // An absent body, or one that isn't a JSON object, gives an empty object, so callers can look
    // up fields without checking first.
    return request.body ? QJsonDocument::fromJson(*request.body).object() : QJsonObject();
}

QByteArray headerOf(const HttpRequest& request, const QByteArray& field)
{
    // HTTP header names ignore case. The first match wins, and an absent header looks the same as
    // an empty one.
    for (const auto& [f, v] : request.headers)
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool MemoryKeychain::add(const QString& service, const QString& account, const QByteArray& secret, const QString&)
{
    // Refused attempts are counted too, and they leave an earlier secret in place.
    ++calls;
    if (refuseAdd)
        return false;
    // A second add for the same service and account replaces the secret.
    items[{service, account}] = secret;
    return true;
}

std::optional<QByteArray> MemoryKeychain::find(const QString& service, const QString& account)
{
    ++calls;
    auto it = items.find({service, account});
    if (it == items.end())
        return std::nullopt;
    return it->second;
}

void MemoryKeychain::remove(const QString& service, const QString& account)
{
    ++calls;
    items.erase({service, account});
}

QXSocial::Config fakeNetworkConfig()
{
    // Fields not set below keep their default values.
    QXSocial::Config c = QXSocial::defaultConfig();
    c.publicApiBase = QStringLiteral("https://api.fake.test");
    c.plcDirectoryBase = QStringLiteral("https://plc.fake.test/");
    c.webAppOrigin = QStringLiteral("https://web.fake.test");
    c.site = QStringLiteral("https://site.fake.test");
    c.serviceName = QStringLiteral("test.sorv.social");
    return c;
}

SocialTestScope::SocialTestScope(std::shared_ptr<SocialTransport> transport, Keychain* keychain,
                                 std::optional<QXSocial::Config> config)
{
    QXSocial::setTransport(std::move(transport));
    // The scope stores no ownership of the keychain, so the caller must keep it alive until the
    // scope ends.
    Keychain::setSharedForTesting(keychain);
    QXSocial::setConfigOverride(config ? config : fakeNetworkConfig());
    // A session cached by an earlier test would otherwise let this one skip its own login.
    QXSocial::clearCachedSession();
}

SocialTestScope::~SocialTestScope()
{
    QXSocial::setTransport(nullptr);
    Keychain::setSharedForTesting(nullptr);
    QXSocial::setConfigOverride(std::nullopt);
    QXSocial::clearCachedSession();
}

} // namespace sorv::test

namespace sorv::test {

HttpReply FakeServer::operator()(const HttpRequest& r)
{
    // An empty result from `fault` lets the request go on to the normal routes. A request it
    // answers changes none of the counters or lists.
    if (fault)
        if (auto reply = fault(r))
            return *reply;
    const QString path = r.url.path();
    const QString host = r.url.host();
    if (path == QLatin1String("/xrpc/com.atproto.identity.resolveHandle"))
        return jsonReply(200, {{"did", did}});
    if (host == QLatin1String("plc.fake.test")) {
        return jsonReply(
            200,
            {{"id", did},
             {"alsoKnownAs", QJsonArray{"at://" + handle}},
             {"service",
              QJsonArray{QJsonObject{
                  {"id", "#atproto_pds"}, {"type", "AtprotoPersonalDataServer"}, {"serviceEndpoint", pds + "/"}}}}});
    }
    if (path == QLatin1String("/xrpc/com.atproto.server.createSession")) {
        const QJsonObject body = bodyOf(r);
        // Only the password is compared; the identifier is not looked at.
        if (body.value("password").toString() != password)
            return jsonReply(401, {{"error", "AuthenticationRequired"}, {"message", "Invalid identifier or password"}});
        // Counted on success only, so the tokens run jwt-1, jwt-2 and a test can tell a fresh
        // session from an old one.
        ++sessions;
        return jsonReply(200,
                         {{"did", did},
                          {"handle", handle},
                          {"accessJwt", QStringLiteral("jwt-%1").arg(sessions)},
                          {"refreshJwt", "refresh"}});
    }
    if (path == QLatin1String("/xrpc/com.atproto.repo.uploadBlob")) {
        // The request must carry a body. The link is made from its length, so 1200 bytes give
        // "bafk1200" and blobs of equal length share a link.
        return jsonReply(200,
                         {{"blob",
                           QJsonObject{{"$type", "blob"},
                                       {"ref", QJsonObject{{"$link", QStringLiteral("bafk%1").arg(r.body->size())}}},
                                       {"mimeType", QString::fromUtf8(headerOf(r, "Content-Type"))},
                                       {"size", qint64(r.body->size())}}}});
    }
    if (path == QLatin1String("/xrpc/com.atproto.repo.createRecord")) {
        const QJsonObject body = bodyOf(r);
        created.append(body);
        const QString uri =
            QStringLiteral("at://%1/%2/key%3").arg(did, body.value("collection").toString()).arg(++nextKey);
        // The key was advanced in the statement above, so the first record gets key1 and cid1
        // together.
        return jsonReply(200, {{"uri", uri}, {"cid", QStringLiteral("cid%1").arg(nextKey)}});
    }
    if (path == QLatin1String("/xrpc/com.atproto.repo.deleteRecord")) {
        // Only the key is noted: `created` keeps its entry, and an unknown key succeeds as well.
        deleted.append(bodyOf(r).value("rkey").toString());
        return jsonReply(200, {});
    }
    // A call without a route fails visibly instead of passing as an empty success.
    return jsonReply(404, {{"error", "NotFound"}});
}

std::pair<std::shared_ptr<FakeServer>, std::shared_ptr<FakeTransport>> FakeServer::make()
{
    auto server = std::make_shared<FakeServer>();
    // The handler shares ownership of the server, and the caller gets the same object, so it can
    // set `fault` or the password after this.
    auto transport = std::make_shared<FakeTransport>([server](const HttpRequest& r) { return (*server)(r); });
    return {server, transport};
}

} // namespace sorv::test
