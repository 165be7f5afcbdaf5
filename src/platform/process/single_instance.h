#pragma once

// One running Sorv per user: the first launch listens on a local socket in the runtime folder; a
// later launch hands its request to it and ends. Requests are whole, fixed words (the wire is in
// instance_client.h); the listener accepts only the words it was given and answers "ok" to each
// one it accepts, so a sender knows its request arrived before it exits.
// The object is the main thread's; the socket is served on a thread of its own, so a later launch
// is answered at once even while the main thread is still loading, and each accepted request
// reaches requestReceived on the main thread once its event loop runs.

#include "platform/process/instance_client.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

class QLocalServer;
class QThread;

namespace sorv {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `accepted`: the exact requests this instance answers; anything else is dropped unanswered.
    SingleInstance(QString socketPath, QSet<QByteArray> accepted, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "sorv.socket" in the user's runtime folder (Folders::runtimeFolder).
    static QString defaultSocketPath();

    // Delivers `request` to the instance listening on `socketPath`; true once it answered "ok".
    // Needs no application object, so a second launch can hand over before building anything.
    static bool send(const QString& socketPath, const QByteArray& request, int timeoutMs = 2000);

    // Starts listening. A socket left by an instance that died is removed first, and anything
    // else in its place (a file, a folder, a FIFO, a link, another user's socket) is moved aside
    // (movedAside() says where), beside the last kMovedAsideKept moved there before; older ones
    // go (removedAside() says how many), but only what this app moved aside itself, and never a
    // folder (see moved_aside_record.h). False when a live instance of this user already listens
    // there, or the socket can't be made. `error` then says which.
    bool listen();
    QString error() const { return error_; }
    QString movedAside() const { return movedAside_; }
    int removedAside() const { return removedAside_; }

    // How many things moved aside from the socket are kept, this launch's included.
    static constexpr int kMovedAsideKept = 3;

    // The longest request accepted; a longer one is cut off unanswered.
    static constexpr int kMaxRequest = instance_wire::kMaxRequest;

signals:
    void requestReceived(const QByteArray& request);

private:
    // On the serving thread.
    bool startServer();
    void serve();

    const QString path_;
    const QSet<QByteArray> accepted_;
    QString error_;
    QString movedAside_;
    int removedAside_ = 0;
    QThread* thread_ = nullptr;
    QLocalServer* server_ = nullptr; // lives on thread_
};

} // namespace sorv
