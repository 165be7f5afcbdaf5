#include "platform/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace sorv {

namespace {
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
constexpr int kClientTimeoutMs = 2000;
} // namespace

SingleInstance::SingleInstance(QString socketPath, QSet<QByteArray> accepted, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), accepted_(std::move(accepted))
{}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(dir).filePath(QStringLiteral("sorv.socket"));
}

bool SingleInstance::send(const QString& socketPath, const QByteArray& request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (answer.size() < kAnswer.size() && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer.startsWith(kAnswer);
}

bool SingleInstance::listen()
{
    if (server_)
        return server_->isListening();
    // Someone answers there: a live instance. No one: at most a socket left behind by a crash.
    // (Qt puts its socket in place by a rename, so listening alone would not notice either.)
    QLocalSocket probe;
    probe.connectToServer(path_);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(path_);
    server_ = new QLocalServer(this);
    // The runtime folder is the user's own; the socket is too.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::serve);
    return server_->listen(path_);
}

void SingleInstance::serve()
{
    while (QLocalSocket* client = server_->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        // A client that never finishes its line is dropped.
        QTimer::singleShot(kClientTimeoutMs, client, [client] { client->abort(); });
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            QByteArray buffer = client->property("sorvBuffer").toByteArray();
            buffer += client->read(kMaxRequest + 1 - buffer.size());
            const qsizetype end = buffer.indexOf('\n');
            if (end < 0) {
                if (buffer.size() > kMaxRequest)
                    client->abort();
                else
                    client->setProperty("sorvBuffer", buffer);
                return;
            }
            const QByteArray request = buffer.left(end);
            if (end + 1 != buffer.size() || !accepted_.contains(request)) {
                client->abort();
                return;
            }
            client->write(kAnswer);
            client->flush();
            client->disconnectFromServer();
            emit requestReceived(request);
        });
    }
}

} // namespace sorv
