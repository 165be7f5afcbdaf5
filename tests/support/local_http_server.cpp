/*
 * Serves each connection from Qt signals: bytes gather until the request head is complete, then
 * its first line is recorded and the responder writes the answer to the socket. The free functions
 * are ready-made answers for a responder to use.
 */
#include "support/local_http_server.h"

#include <QTimer>

#include <memory>

namespace sorv::test {

LocalHttpServer::LocalHttpServer(Responder respond) : respond_(std::move(respond))
{
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // One buffer per connection, since a head may arrive over several readyRead signals.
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

QString LocalHttpServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

// `extra` must hold whole header lines, each ending in CRLF, because the blank line that closes
// the head follows it directly.
void reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& body, const QByteArray& extra)
{
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body);
}

void replyCutShort(QTcpSocket* socket, const QByteArray& status, const QByteArray& body)
{
    // A 10-byte body is announced as 10 but only 5 bytes are sent.
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body.left(body.size() / 2));
    socket->disconnectFromHost();
}

void streamForever(QTcpSocket* socket, const QByteArray& head, const QByteArray& chunk,
                   std::chrono::milliseconds interval)
{
    socket->write(head);
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, chunk] {
        // Skips a tick while four chunks or more are still queued, so a slow reader can't make the
        // send buffer grow without end.
        if (socket->bytesToWrite() < 4 * chunk.size())
            socket->write(chunk);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, timer, &QTimer::stop);
    timer->start(interval);
}

} // namespace sorv::test
