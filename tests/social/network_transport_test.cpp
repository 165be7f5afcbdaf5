// The HTTPS transport's own rules, against a small HTTP server in this process: an inactivity
// timeout rather than a total one, and no redirects for requests that carry credentials.
#include "social/social_transport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace sorv;
using namespace std::chrono_literals;

namespace {

// Answers each request (once its head has arrived) with `respond(socket, requestHead)`.
class LocalHttpServer {
public:
    using Responder = std::function<void(QTcpSocket*, const QByteArray& head)>;
    explicit LocalHttpServer(Responder respond) : respond_(std::move(respond))
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end);
                    heads.append(head.left(head.indexOf("\r\n")));
                    buffer->clear();
                    respond_(socket, head);
                });
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    QList<QByteArray> heads; // request lines, in order

private:
    QTcpServer server_;
    Responder respond_;
};

void reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& body, const QByteArray& extra = {})
{
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body);
}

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
    LocalHttpServer silent([](QTcpSocket*, const QByteArray&) {});
    EXPECT_FALSE(NetworkTransport(1s).send(make(silent.url("/"))).delivered);

    // 8 bytes every 300 ms for about 2.4 s: longer than the timeout in total, never idle for it.
    LocalHttpServer trickle([](QTcpSocket* s, const QByteArray&) {
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 64\r\n\r\n");
        auto* timer = new QTimer(s);
        auto sent = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, s, [s, timer, sent] {
            s->write(QByteArray(8, ' '));
            if (++*sent == 8)
                timer->stop();
        });
        timer->start(300);
    });
    const HttpReply r = NetworkTransport(1s).send(make(trickle.url("/")));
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
