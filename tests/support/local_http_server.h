#pragma once

// A small HTTP server on 127.0.0.1 in the test's own thread, answering each request (once its
// head has arrived) as the test says. The client under test blocks in a local event loop, which
// also runs this server.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <functional>

namespace sorv::test {

class LocalHttpServer {
public:
    using Responder = std::function<void(QTcpSocket*, const QByteArray& head)>;
    explicit LocalHttpServer(Responder respond);

    QString origin() const; // "http://127.0.0.1:<port>"
    QString url(const QString& path) const { return origin() + path; }
    QList<QByteArray> heads; // request lines, in order

private:
    QTcpServer server_;
    Responder respond_;
};

// A complete response with a JSON content type and its length.
void reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& body, const QByteArray& extra = {});

// Announces `body` whole, sends only its first half, then closes the connection.
void replyCutShort(QTcpSocket* socket, const QByteArray& status, const QByteArray& body);

// Sends `head`, then `chunk` every `interval` for as long as the client listens (never further
// ahead of the reader than a few chunks).
void streamForever(QTcpSocket* socket, const QByteArray& head, const QByteArray& chunk,
                   std::chrono::milliseconds interval);

} // namespace sorv::test
