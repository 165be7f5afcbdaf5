#include "platform/process/single_instance.h"

#include "platform/base/folders.h"
#include "platform/process/instance_client.h"
#include "platform/process/moved_aside_record.h"
#include "platform/threads/thread_handoff.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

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
    return QDir(Folders::runtimeFolder())
        .filePath(QString::fromLatin1(instance_wire::kSocketName.data(), qsizetype(instance_wire::kSocketName.size())));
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
    // The name is this app's in the user's runtime folder. A socket of this user's own there with
    // someone answering is a live instance; with no one, a socket left behind by a crash, removed.
    // (Qt puts its socket in place by a rename, so listening alone would not notice either.)
    // Anything else (a file, a folder, a FIFO, a link, another user's socket) is moved aside, kept
    // under another name, so it never keeps later launches from handing over.
    struct stat st {};
    if (::lstat(QFile::encodeName(path_).constData(), &st) == 0) {
        const bool ownSocket = S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
        if (ownSocket) {
            QLocalSocket probe;
            probe.connectToServer(path_);
            if (probe.waitForConnected(500)) {
                const std::optional<uid_t> owner = peerUser(int(probe.socketDescriptor()));
                if (owner && *owner == ::geteuid()) {
                    error_ = QStringLiteral("another instance listens on ") + path_;
                    return false;
                }
            }
            probe.abort();
            QLocalServer::removeServer(path_);
        } else {
            MovedAsideRecord record(path_);
            const QString aside = record.moveAside();
            if (aside.isEmpty()) {
                error_ = path_ + QStringLiteral(" is not this app's socket and can't be moved aside: ") +
                         QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            movedAside_ = aside;
            removedAside_ = record.removeAllButNewest(kMovedAsideKept);
        }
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
