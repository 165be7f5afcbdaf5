// Signing in against a server that can't be trusted, over the real HTTP transport to a local
// server: it may answer without end (or with a small body that inflates far past the limit),
// drip, put terminal controls in its error text, or name a DID whose document belongs to
// someone else.
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "social/qx_social_credentials.h"
#include "social_fakes.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;
using QXSocial::Failure;
using namespace std::chrono_literals;

namespace {

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray didDocument(const QString& alsoKnownAs, const QString& pds)
{
    return json({{"id", "did:plc:ann"},
                 {"alsoKnownAs", QJsonArray{alsoKnownAs}},
                 {"service", QJsonArray{QJsonObject{{"id", "#atproto_pds"}, {"serviceEndpoint", pds}}}}});
}

// The deadline under test is short; it is set only once the honest answers before it are in, so
// they keep the default deadline however busy the machine is.
constexpr std::chrono::seconds kShortDeadline{1};

void shortenTheDeadline()
{
    QXSocial::Config config = QXSocial::config();
    config.requestDeadline = kShortDeadline;
    QXSocial::setConfigOverride(config);
}

void endless(QTcpSocket* s, const QByteArray& chunk, std::chrono::milliseconds interval)
{
    streamForever(s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n", chunk, interval);
}

struct HostileCase {
    const char* name;
    // Answers the DID document and the session request; the handle lookup is always honest.
    std::function<void(QTcpSocket*, const QByteArray& head, const QString& origin)> respond;
    Failure expected;
    bool passwordSent;
};

} // namespace

TEST(HostileServer, SignInFailsCleanlyAndKeepsThePasswordHome)
{
    const std::vector<HostileCase> cases = {
        {"endless DID document",
         [](QTcpSocket* s, const QByteArray&, const QString&) { endless(s, QByteArray(64 * 1024, ' '), 0ms); },
         Failure::server("server reply too large"), false},
        {"gzip bomb for a DID document",
         [](QTcpSocket* s, const QByteArray&, const QString&) {
             reply(s, "200 OK", readFile(fixturePath("social/zeros-16MiB.gz")), "Content-Encoding: gzip\r\n");
         },
         Failure::server("server reply too large"), false},
        {"DID document for another handle",
         [](QTcpSocket* s, const QByteArray& head, const QString& origin) {
             if (head.contains("createSession"))
                 reply(s, "200 OK", json({{"did", "did:plc:ann"}, {"accessJwt", "jwt"}}));
             else
                 reply(s, "200 OK", didDocument("at://eve.test", origin));
         },
         Failure::server("ann.test is not confirmed by its DID document"), false},
        {"drip at sign-in",
         [](QTcpSocket* s, const QByteArray& head, const QString& origin) {
             if (head.contains("createSession")) {
                 endless(s, " ", 100ms);
             } else {
                 shortenTheDeadline(); // for the sign-in that follows this DID document
                 reply(s, "200 OK", didDocument("at://ann.test", origin));
             }
         },
         Failure::server("server too slow — gave up after 1 s"), true},
        {"terminal controls in the error",
         [](QTcpSocket* s, const QByteArray& head, const QString& origin) {
             if (head.contains("createSession"))
                 reply(s, "400 Bad Request",
                       json({{"error", "InvalidRequest"}, {"message", "\x1b]0;owned\x07\x1b[2J bad\r\nthing\x7f"}}));
             else
                 reply(s, "200 OK", didDocument("at://ann.test", origin));
         },
         Failure::server("]0;owned[2J bad thing"), true},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString origin;
        LocalHttpServer server([&](QTcpSocket* s, const QByteArray& head) {
            if (head.contains("resolveHandle"))
                reply(s, "200 OK", json({{"did", "did:plc:ann"}}));
            else
                c.respond(s, head, origin);
        });
        origin = server.origin();
        QXSocial::Config config = fakeNetworkConfig();
        config.publicApiBase = origin;
        config.plcDirectoryBase = origin + "/";
        config.allowPlainHttp = true;
        MemoryKeychain keychain;
        SocialTestScope scope(std::make_shared<NetworkTransport>(), &keychain, config);
        QXSocial::storeCredentials("ann.test", "app-password");

        const auto failure = failureOf([] { QXSocial::session(); });
        EXPECT_EQ(failure, c.expected) << (failure ? failure->what() : "no failure");
        const bool sent = std::any_of(server.heads.begin(), server.heads.end(),
                                      [](const QByteArray& h) { return h.contains("createSession"); });
        EXPECT_EQ(sent, c.passwordSent);
    }
}

TEST(HostileServer, HandleClaimsOfADidDocument)
{
    struct Case {
        QJsonValue alsoKnownAs;
        bool claims;
    };
    const Case cases[] = {
        {QJsonArray{"at://ann.test"}, true},
        {QJsonArray{"https://ann.test", "at://ANN.Test"}, true},
        {QJsonArray{"at://eve.test"}, false},
        {QJsonArray{"at://ann.test.evil"}, false},
        {QJsonArray{"ann.test"}, false},
        {QJsonArray{}, false},
        {QJsonValue("at://ann.test"), false}, // not a list
        {QJsonValue(), false},
    };
    for (const Case& c : cases) {
        QJsonObject document{{"id", "did:plc:ann"}};
        if (!c.alsoKnownAs.isUndefined() && !c.alsoKnownAs.isNull())
            document.insert("alsoKnownAs", c.alsoKnownAs);
        EXPECT_EQ(QXSocial::claimsHandle(document, "ann.test"), c.claims) << json(document).constData();
    }
}
