// The HTTPS transport's own rules, against a small HTTP server in this process: an inactivity
// timeout rather than a total one, and no redirects for requests that carry credentials.
#include "social/social_transport.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

HttpRequest make(const QString& url, const QByteArray& method = "GET")
{
    HttpRequest r;
    r.url = QUrl(url);
    r.method = method;
    return r;
}

} // namespace

TEST(NetworkTransport, PassesStatusAndBodyThrough)
{
    LocalHttpServer server(
        [](QTcpSocket* s, const QByteArray&) { reply(s, "404 Not Found", R"({"error":"NotFound"})"); });
    const HttpReply r = NetworkTransport().send(make(server.url("/xrpc/x")));
    EXPECT_TRUE(r.delivered);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, R"({"error":"NotFound"})");
}

TEST(NetworkTransport, SilenceTimesOutButASlowSteadyReplyDoesNot)
{
    // The server answers on this thread too, so a pause of the thread (a busy machine) holds back
    // its next piece; the pieces come at a fifth of the timeout, so only a pause of most of the
    // timeout could leave the reply quiet for all of it.
    static constexpr auto timeout = 3s;
    LocalHttpServer silent([](QTcpSocket*, const QByteArray&) {});
    EXPECT_FALSE(NetworkTransport(timeout).send(make(silent.url("/"))).delivered);

    // 8 bytes every 600 ms for about 4.8 s: longer than the timeout in total, never idle for it.
    LocalHttpServer trickle([](QTcpSocket* s, const QByteArray&) {
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 64\r\n\r\n");
        auto* timer = new QTimer(s);
        auto sent = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, s, [s, timer, sent] {
            s->write(QByteArray(8, ' '));
            if (++*sent == 8)
                timer->stop();
        });
        timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(timeout) / 5);
    });
    const HttpReply r = NetworkTransport(timeout).send(make(trickle.url("/")));
    EXPECT_TRUE(r.delivered);
    EXPECT_EQ(r.body, QByteArray(64, ' '));
}

TEST(NetworkTransport, NoRedirectsWithCredentialsOrABody)
{
    LocalHttpServer server([](QTcpSocket* s, const QByteArray& head) {
        if (head.startsWith("GET /moved"))
            reply(s, "200 OK", R"({"ok":true})");
        else
            reply(s, "302 Found", "", "Location: /moved\r\n");
    });
    HttpRequest authed = make(server.url("/xrpc/com.atproto.repo.createRecord"), "POST");
    authed.body = "{}";
    authed.headers = {{"Authorization", "Bearer secret"}};
    EXPECT_EQ(NetworkTransport().send(authed).status, 302);

    HttpRequest get = make(server.url("/xrpc/com.atproto.repo.getRecord"));
    get.headers = {{"Authorization", "Bearer secret"}};
    EXPECT_EQ(NetworkTransport().send(get).status, 302);
    EXPECT_EQ(server.heads.size(), 2);

    // A plain lookup may follow.
    const HttpReply followed = NetworkTransport().send(make(server.url("/xrpc/com.atproto.identity.resolveHandle")));
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(server.heads.last(), "GET /moved HTTP/1.1");
}

TEST(NetworkTransport, AReplyCutShortIsNotDelivered)
{
    LocalHttpServer server(
        [](QTcpSocket* s, const QByteArray&) { replyCutShort(s, "200 OK", R"({"did":"did:plc:abc"})"); });
    EXPECT_FALSE(NetworkTransport().send(make(server.url("/xrpc/x"))).delivered);
}

TEST(NetworkTransport, RefusedConnectionIsNotDelivered)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
    }
    EXPECT_FALSE(NetworkTransport().send(make(QStringLiteral("http://127.0.0.1:%1/").arg(port))).delivered);
}

TEST(NetworkTransport, EndlessOrOverlongBodiesAreCutOff)
{
    struct Case {
        const char* name;
        QByteArray head;
    };
    const Case cases[] = {
        {"endless, no length", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"},
        {"endless, chunked", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"},
        {"announced far too long",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000000000\r\n\r\n"},
    };
    // The cut comes soon after the body passes the limit: the server gets to send little more
    // than the limit and what the connection's buffers hold, never the gigabytes a late cut lets
    // pile up in memory (nor does the exchange run into its deadline).
    constexpr qint64 limit = 1024 * 1024, slack = 32 * 1024 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool chunked = QByteArray(c.head).contains("chunked");
        const QByteArray piece(64 * 1024, ' ');
        const QByteArray chunk = chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece;
        qint64 sent = 0;
        LocalHttpServer server([&](QTcpSocket* s, const QByteArray&) {
            QObject::connect(s, &QTcpSocket::bytesWritten, s, [&sent](qint64 n) { sent += n; });
            streamForever(s, c.head, chunk, 0ms);
        });
        HttpRequest request = make(server.url("/xrpc/x"));
        request.maxReplyBytes = limit;
        request.deadline = 20s;
        const HttpReply r = NetworkTransport().send(request);
        EXPECT_FALSE(r.delivered);
        EXPECT_EQ(r.cutoff, HttpReply::Cutoff::tooLarge);
        EXPECT_TRUE(r.body.isEmpty());
        EXPECT_LT(sent, limit + slack);
    }
}

TEST(NetworkTransport, ACompressedBombIsCutOffAsTooLarge)
{
    // 16 KB on the wire that inflate to 16 MiB of zeros: the limit holds for what the body
    // becomes, not for what crosses the wire.
    const QByteArray bomb = readFile(fixturePath("social/zeros-16MiB.gz"));
    ASSERT_GT(bomb.size(), 0);
    LocalHttpServer server([&](QTcpSocket* s, const QByteArray&) {
        reply(s, "200 OK", bomb, "Content-Encoding: gzip\r\n");
    });
    HttpRequest request = make(server.url("/xrpc/com.atproto.identity.resolveHandle"));
    request.maxReplyBytes = 1024 * 1024;
    request.deadline = 60s;
    const HttpReply r = NetworkTransport().send(request);
    EXPECT_FALSE(r.delivered);
    EXPECT_EQ(r.cutoff, HttpReply::Cutoff::tooLarge);
    EXPECT_TRUE(r.body.isEmpty());
}

TEST(NetworkTransport, ADripThatNeverGoesQuietStillMeetsTheDeadline)
{
    // One byte every 100 ms: never idle for the inactivity timeout, never finished either.
    LocalHttpServer server([](QTcpSocket* s, const QByteArray&) {
        streamForever(s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n", " ",
                      100ms);
    });
    HttpRequest request = make(server.url("/xrpc/com.atproto.server.createSession"), "POST");
    request.body = "{}";
    request.deadline = 1s;
    const HttpReply r = NetworkTransport(60s).send(request);
    EXPECT_FALSE(r.delivered);
    EXPECT_EQ(r.cutoff, HttpReply::Cutoff::deadline);
}
