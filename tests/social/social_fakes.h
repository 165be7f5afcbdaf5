#pragma once

// Stand-ins for what the social client reaches outside: the network (a scripted transport), the
// keychain (in memory, with faults on demand) and timers (a clock the test moves by hand).

#include "platform/scheduler/delay_scheduler.h"
#include "platform/keychain/keychain.h"
#include "social/qx_social_client.h"
#include "social/qx_social_config.h"
#include "support/manual_scheduler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutex>

#include <functional>
#include <map>

namespace sorv::test {

class FakeTransport final : public SocialTransport {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    explicit FakeTransport(Handler handler) : handler_(std::move(handler)) {}

    HttpReply send(const HttpRequest& request) override
    {
        {
            QMutexLocker lock(&mutex_);
            requests_.append(request);
        }
        return handler_(request);
    }
    QList<HttpRequest> requests() const
    {
        QMutexLocker lock(&mutex_);
        return requests_;
    }
    // The XRPC method names asked for, in order ("com.atproto.repo.uploadBlob" …), or the whole
    // path for anything else.
    QStringList calls() const;

private:
    Handler handler_;
    mutable QMutex mutex_;
    QList<HttpRequest> requests_;
};

HttpReply jsonReply(int status, const QJsonObject& body);
HttpReply rawReply(int status, const QByteArray& body);
HttpReply transportFailure();
QJsonObject bodyOf(const HttpRequest& request);
QByteArray headerOf(const HttpRequest& request, const QByteArray& field);

class MemoryKeychain final : public Keychain {
public:
    bool add(const QString& service, const QString& account, const QByteArray& secret, const QString&) override;
    std::optional<QByteArray> find(const QString& service, const QString& account) override;
    void remove(const QString& service, const QString& account) override;

    std::map<std::pair<QString, QString>, QByteArray> items;
    bool refuseAdd = false;
    int calls = 0;
};

// Installs a transport, a keychain and settings for one test and puts everything back after.
class SocialTestScope {
public:
    SocialTestScope(std::shared_ptr<SocialTransport> transport, Keychain* keychain,
                    std::optional<QXSocial::Config> config = std::nullopt);
    ~SocialTestScope();
};

// The Failure a call throws, or nothing when it returns.
template <class F>
std::optional<QXSocial::Failure> failureOf(F call)
{
    try {
        call();
    } catch (const QXSocial::Failure& f) {
        return f;
    }
    return std::nullopt;
}

// Settings pointing at a made-up https server, as the fake transport answers them.
QXSocial::Config fakeNetworkConfig();

} // namespace sorv::test

namespace sorv::test {

// Just enough of the network for a post: handle resolution, the DID document, sessions, blob
// upload and the record calls. `fault` may answer a request in its place.
struct FakeServer {
    QString handle = QStringLiteral("ann.test");
    QString did = QStringLiteral("did:plc:ann");
    QString pds = QStringLiteral("https://pds.fake.test");
    QString password = QStringLiteral("pass-word");
    int sessions = 0;
    int nextKey = 0;
    QList<QJsonObject> created; // createRecord bodies
    QStringList deleted; // rkeys
    std::function<std::optional<HttpReply>(const HttpRequest&)> fault;

    HttpReply operator()(const HttpRequest& request);
    // A transport that routes to this server (kept alive by the transport).
    static std::pair<std::shared_ptr<FakeServer>, std::shared_ptr<FakeTransport>> make();
};

} // namespace sorv::test
