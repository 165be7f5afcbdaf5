#include "launch/command_line.h"
#include "app/sorv_app.h"
#include "launch/sorv_record_request.h"
#include "platform/base/event_log.h"
#include "platform/process/folder_lock.h"
#include "platform/base/folders.h"
#include "platform/process/single_instance.h"
#include "platform/process/termination_signals.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QFile>
#include <QQuickWindow>
#include <QThread>

#include <cerrno>
#include <cstdio>

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate");
const QByteArray kStartRecording = QByteArrayLiteral("start-recording");
// How often a launch that finds the store held knocks on the holder's socket, 100 ms apart, and
// how long each step of one knock waits for an answer.
constexpr int kHandOverAttempts = 50;
constexpr int kHandOverTimeoutMs = 2000;

// Removes this process's private folders when it goes out of scope.
struct ProcessFoldersRemoval {
    ProcessFoldersRemoval() = default;
    ProcessFoldersRemoval(const ProcessFoldersRemoval&) = delete;
    ProcessFoldersRemoval& operator=(const ProcessFoldersRemoval&) = delete;
    ~ProcessFoldersRemoval() { sorv::Folders::removeProcessFolders(); }
};

void raise(QQmlApplicationEngine& engine)
{
    for (QObject* root : engine.rootObjects())
        if (auto* window = qobject_cast<QQuickWindow*>(root)) {
            window->show();
            window->raise();
            window->requestActivate();
        }
}

} // namespace

int main(int argc, char* argv[])
{
    // Every event-log line is out at once, also into a pipe or a file.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const sorv::CommandLine command = sorv::parseCommandLine(sorv::argumentsOf(argc, argv));
    if (const std::optional<int> status = sorv::answerWithoutStarting(command))
        return *status;
    const bool startRecording = command.action == sorv::CommandLine::Action::startRecording;

    // A Sorv already running takes the request (and comes to the front); this launch ends.
    const QString socketPath = sorv::SingleInstance::defaultSocketPath();
    const QByteArray request = startRecording ? kStartRecording : kActivate;
    if (sorv::SingleInstance::send(socketPath, request))
        return 0;

    QGuiApplication::setOrganizationName(QStringLiteral("Sorv"));
    QGuiApplication::setApplicationName(QStringLiteral("Sorv"));
    QGuiApplication::setApplicationVersion(QStringLiteral(SORV_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("sorv"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/app/sorv.svg")));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    sorv::perfLog("app.start", std::string(" ") + SORV_VERSION);

    // A session ending or a `kill` quits through the normal path, which waits for saves.
    sorv::TerminationSignals termination;
    QObject::connect(&termination, &sorv::TerminationSignals::received, &app, &QCoreApplication::quit);

    // The store is this process's alone while it runs, so no second process ever writes the same
    // sketches. The Sorv holding it (perhaps still starting) takes the request instead.
    const QString storeRoot = sorv::Folders::storeRoot();
    const sorv::FileResult<sorv::FolderLock> storeLock = sorv::FolderLock::acquire(storeRoot);
    if (!storeLock && storeLock.error().code == EWOULDBLOCK) {
        // Knocked on while the holder may still be starting (no one listens yet); one that
        // listens but doesn't answer is hung, and said so at once.
        sorv::HandOff handOff;
        for (int attempt = 0; attempt < kHandOverAttempts; ++attempt) {
            handOff = sorv::handOff(QFile::encodeName(socketPath).toStdString(), request.toStdString(),
                                    kHandOverTimeoutMs);
            if (handOff.outcome != sorv::HandOff::Outcome::noInstance)
                break;
            QThread::msleep(100);
        }
        if (handOff.outcome == sorv::HandOff::Outcome::delivered)
            return 0;
        sorv::perfLog("app.store.locked", storeRoot.toStdString() + " " + handOff.detail);
        if (handOff.outcome == sorv::HandOff::Outcome::refused)
            std::fprintf(stderr, "sorv: another Sorv is using the library in %s and does not answer (%s)\n",
                         qPrintable(storeRoot), handOff.detail.c_str());
        else
            std::fprintf(stderr, "sorv: another Sorv is using the library in %s\n", qPrintable(storeRoot));
        return 1;
    }
    if (!storeLock)
        sorv::perfLog("app.store.lock.unavailable", storeLock.error().describe());
    else if (storeLock->fileError())
        sorv::perfLog("app.store.lockFile.unavailable", storeLock->fileError()->describe() + "; the folder is held");

    // Listening (and answering, from a thread of its own) before the store loads, so a later
    // launch meanwhile is taken in rather than left to start a Sorv of its own.
    sorv::SingleInstance instance(socketPath, {kActivate, kStartRecording});
    if (!instance.listen()) {
        sorv::perfLog("app.singleInstance.unavailable", instance.error().toStdString());
        std::fprintf(stderr, "sorv: %s\n", qPrintable(instance.error()));
    }
    if (!instance.movedAside().isEmpty())
        sorv::perfLog("app.singleInstance.movedAside",
                      instance.movedAside().toStdString() + "; " + std::to_string(instance.removedAside()) +
                          " moved aside earlier removed");

    // What processes of this user left in their private folders when they were killed goes now;
    // this process's own goes as it quits, after everything that writes there (made first, so it
    // is destroyed last).
    if (const int swept = sorv::Folders::sweepLeftoverProcessFolders(); swept > 0)
        sorv::perfLog("app.leftovers.removed", std::to_string(swept));
    const ProcessFoldersRemoval removal;

    sorv::SorvApp root(app, startRecording ? sorv::SorvApp::Launch::startRecording : sorv::SorvApp::Launch::plain);
    QQmlApplicationEngine engine;
    // Requests answered while the store loaded arrive once the event loop runs.
    QObject::connect(&instance, &sorv::SingleInstance::requestReceived, &app, [&](const QByteArray& what) {
        raise(engine);
        if (what == kStartRecording)
            root.recordRequest().startRecording();
    });
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    if (!root.load(engine))
        return 1;
    sorv::perfLog("app.window", "");

    return app.exec();
}
