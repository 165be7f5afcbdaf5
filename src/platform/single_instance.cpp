#include "platform/single_instance.h"

#include "platform/instance_client.h"
#include "platform/thread_handoff.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

namespace sorv {

namespace {
const QByteArray kAnswer(instance_wire::kAnswer.data(), qsizetype(instance_wire::kAnswer.size()));
constexpr int kClientTimeoutMs = 2000;
} // namespace

SingleInstance::SingleInstance(QString socketPath, QSet<QByteArray> accepted, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), accepted_(std::move(accepted))
{}

SingleInstance::~SingleInstance()
{
    if (!thread_)
        return;
    // The server and its clients end on their own thread.
    callBlocking(server_, [server = server_] { delete server; });
    thread_->quit();
    thread_->wait();
}

QString SingleInstance::defaultSocketPath()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(dir).filePath(QString::fromLatin1(instance_wire::kSocketName.data(),
                                                  qsizetype(instance_wire::kSocketName.size())));
}

bool SingleInstance::send(const QString& socketPath, const QByteArray& request, int timeoutMs)
{
    return handOff(QFile::encodeName(socketPath).toStdString(), request.toStdString(), timeoutMs).outcome ==
           HandOff::Outcome::delivered;
}

bool SingleInstance::listen()
{
    if (thread_)
        return error_.isEmpty();
    // Someone answers there: a live instance. No one: at most a socket left behind by a crash.
    // (Qt puts its socket in place by a rename, so listening alone would not notice either.)
    QLocalSocket probe;
    probe.connectToServer(path_);
    if (probe.waitForConnected(500)) {
        error_ = QStringLiteral("another instance listens on ") + path_;
        return false;
    }
    // Only a socket is ours to remove; anything else in its place stays as it is.
    struct stat st {};
    if (::lstat(QFile::encodeName(path_).constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error_ = path_ + QStringLiteral(" is not a socket; it is left as it is");
            return false;
        }
        QLocalServer::removeServer(path_);
    }
    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("sorv-instance"));
    thread_->start();
    server_ = new QLocalServer;
    server_->moveToThread(thread_);
    bool listening = false;
    callBlocking(server_, [this, &listening] { listening = startServer(); });
    if (!listening)
        error_ = QStringLiteral("cannot listen on ") + path_;
    return listening;
}

bool SingleInstance::startServer()
{
    // The runtime folder is the user's own; the socket is too.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_, &QLocalServer::newConnection, server_, [this] { serve(); });
    return server_->listen(path_);
}

void SingleInstance::serve()
{
    while (QLocalSocket* client = server_->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        // A client that never finishes its line is dropped.
        QTimer::singleShot(kClientTimeoutMs, client, [client] { client->abort(); });
        connect(client, &QLocalSocket::readyRead, client, [this, client] {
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
            // Handed on before the answer, so a sender that heard "ok" knows it is on its way.
            callQueued(this, [this, request] { emit requestReceived(request); });
            client->write(kAnswer);
            client->flush();
            client->disconnectFromServer();
        });
    }
}

} // namespace sorv
